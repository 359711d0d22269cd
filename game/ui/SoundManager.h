#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/platform/AudioService.h"
#include "game/ui/GameSounds.h"

namespace engine {
class MusicScore;
class SceneObject;
class TypeInfo;
}  // namespace engine

namespace game {

// The game's sound cues, placed once in the game scene. At creation it renders every sound (GameSounds) into the
// installed audio service's table and reads the sound switch from the preference store, and from then on clicks on
// every interactable button and switch (the EventSystem's onClick, so buttons made later click too); from the first
// frame it plays the music, and the jetpack loop while the player's racer flies in a race (computer racers make no
// jetpack sound). The race flow calls the other cues: start, pickup, win, lose.
//
//   {"type": "SoundManager", "music": {"asset": "sounds/music.json"}, "menuMusicVolume": 0.8,
//    "raceMusicVolume": 0.4, "musicFadeSeconds": 1, "musicDuckSeconds": 0.5}
//
// The switch is the audio service's on/off flag, kept in the preference store under PreferenceKey (1 on, 0 off;
// on when missing), apart from the saved record. The frame step allocates nothing. Main thread only.
class SoundManager : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();
  static constexpr std::string_view PreferenceKey = "sound";

  // The registered manager; none before the first creation step and after its destruction.
  static engine::Ref<SoundManager> Instance();

  engine::Ref<engine::MusicScore> music;  // the music loop; none: no music
  float menuMusicVolume = 0.8f;           // 0..1; music volume outside races
  float raceMusicVolume = 0.4f;           // 0..1; music volume while a race runs
  float musicFadeSeconds = 1.0f;          // s; the music's fade-in when it starts
  float musicDuckSeconds = 0.5f;          // s; glide from one music volume to the other

  // The sound switch, applied at once and stored when the game has a preference store (Persistence's).
  static bool Enabled();
  static void SetEnabled(bool enabled);

  // The race flow's cues; each plays nothing without a registered manager.
  static void OnGameStart();
  static void OnGameEnd(bool victory);
  static void OnPlayerPickUp();

 private:
  // Registers Instance() unless a live manager is registered (this one then stays quiet), reads the switch,
  // renders the sounds into the audio service and listens for clicks.
  void OnCreate() override;
  // Starts the music.
  void OnFirstFrame() override;
  // The jetpack loop follows the player's flight; the music glides towards the volume of the moment.
  void OnFrame() override;
  // Stops the loop and the music, stops listening for clicks and clears Instance().
  void OnDestroy() override;

  static void Play(GameSounds::Id id);
  // A click on an interactable button or switch clicks.
  static void OnClick(engine::SceneObject& element);

  engine::AudioService::LoopHandle jetpackLoop = 0;
  float musicVolume = 0.0f;                  // as last applied
  engine::SubscriptionToken clickToken = 0;  // on the engine's EventSystem; 0: not listening
};

}  // namespace game
