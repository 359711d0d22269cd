#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Engine;
}

namespace SceneHelpers {

// The one persistent host on which every wait of TaskUtils runs: a SingletonHelper on a scene object named
// "SceneHelpers", made before the first scene loads and kept across scene loads.
class SingletonHelper : public engine::Component {
 public:
  // The host component; none before the host is made and after it has been destroyed.
  static engine::Ref<engine::Component> Behaviour();
  // The scene object that carries Behaviour(); NullReferenceError when there is no host.
  static engine::SceneObject& HostObject();

  // Registers the host's creation with every engine's before-first-scene hook. The program's start-up calls it
  // once, before it loads its first scene; further calls do nothing.
  static void RegisterHook();

 private:
  static void Initialize(engine::Engine& engine);
};

}  // namespace SceneHelpers
