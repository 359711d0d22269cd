#pragma once

#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Camera;

// What the engine draws into: its size in pixels and the cameras that draw there. The window sets the size from
// its drawable area; headless runs keep the default, a phone held upright. Made on first use per engine.
class Screen final : public EngineSystem {
 public:
  explicit Screen(Engine& engine);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixels, both > 0, else InvalidOperationError.
  void SetSize(int width, int height);

  // Enabled cameras in the order they were switched on.
  const std::vector<Camera*>& Cameras() const { return cameras_; }

  static constexpr int kDefaultWidth = 1080, kDefaultHeight = 1920;

 private:
  friend class Camera;
  void Add(Camera& camera);
  void Remove(Camera& camera);

  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  std::vector<Camera*> cameras_;
};

}  // namespace engine
