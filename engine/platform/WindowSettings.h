#pragma once

#include <string>

namespace engine {

// How the window opens, checked by SdlPlatform::Init.
struct WindowSettings {
  std::string title = "jetstack";
  int width = 540;          // pixels, > 0 (default portrait 9:16)
  int height = 960;         // pixels, > 0
  bool fullscreen = false;  // full screen; devices without windows always are
  bool resizable = true;
  bool vsync = true;    // frames paced by the display's refresh, never by spinning
  bool hidden = false;  // no window on screen (offscreen rendering, tests)
};

}  // namespace engine
