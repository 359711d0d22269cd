#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace engine {
class Engine;
}

// `jetstack` and `jetstack screenshot`: the game scene in an SDL window (engine::SdlPlatform), drawn by
// engine::Renderer. The scene is loaded as a race run loads it (game::HeadlessGame: the preference store given to
// Persistence and attached to the engine), the platform's pointer and text events go to the EventSystem, and a
// frame is
//   PumpEvents → NewFrame → Engine::RunFrame → Renderer::RenderScreen → Present
// until the window is closed (engine::SdlPlatform::RunFrames: in the browser, on the page's animation frames, and
// Play returns at once). The preferences are saved on the platform's save hook and once more at the end.
// Play sounds through SDL's audio device (engine::SdlAudioService); Screenshot stays silent.
class PlayCommand {
 public:
  enum class Shot { Main, InGame, Win, Lose };
  struct Settings {
    std::filesystem::path assets;       // the assets folder, checked to be one
    std::filesystem::path preferences;  // the preference file; empty: nothing is saved
    std::int32_t level = -1;            // level index to play; -1: the saved level
    double quitAfter = 0.0;             // play: s of game time after which it quits as a closed window; 0: never
    // play: run before each frame's NewFrame and after its Present (the browser page's test mode steers and
    // times frames through them); empty: nothing.
    std::function<void(engine::Engine&)> beforeFrame, afterFrame;
    // screenshot only:
    std::filesystem::path out;  // the PNG written
    Shot shot = Shot::Main;     // the screen shown when the picture is taken
    double seconds = 0.0;       // s of game time raced by the autopilot first; > 0 starts a race
    int width = 540, height = 960;
  };

  // Plays until the window is closed (or quitAfter); exit status 0. Without a display (SDL finds no video device) the
  // reason is printed and the status is 1. Other errors propagate with their messages.
  static int Play(const Settings& settings);
  // Draws one frame offscreen (a hidden window on SDL's offscreen driver unless SDL_VIDEODRIVER names another),
  // through the screen's first camera and the same renderer and overlay, and writes it to `out`. Exit status 0; 1, with
  // the reason printed, when no GL context can be made.
  static int Screenshot(const Settings& settings);
};
