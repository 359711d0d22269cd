#pragma once

#include <vector>

#include "engine/audio/SoundBuffer.h"

namespace engine {
class MusicScore;
}

namespace game {

// The game's sounds, synthesized at start-up (engine::Synthesizer): the effects from the voices listed in
// GameSounds.cpp, the music from the designer's score. Render's table holds them in the order of Id, which is
// also each one's id in the audio service's table.
class GameSounds {
 public:
  enum class Id {
    Jetpack,  // loop while the player's racer flies
    Pickup,   // the player takes a fuel can
    Start,    // a race starts
    Win,
    Lose,
    Click,  // a button or switch is clicked
    Music,  // loop on every screen, quieter during races
    Count
  };

  GameSounds() = delete;

  // Every sound, in the order of Id. The music is an empty loop when `music` is nullptr. The score's own errors
  // propagate (InvalidOperationError naming the asset and the field).
  static std::vector<engine::SoundBuffer> Render(const engine::MusicScore* music);
};

}  // namespace game
