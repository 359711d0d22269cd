#include "game/helpers/SingletonHelper.h"

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"

namespace SceneHelpers {

namespace {

engine::Ref<engine::Component>& HostComponent() {
  static engine::Ref<engine::Component> behaviour;
  return behaviour;
}

// Also registered while this file is linked in; RegisterHook stays the call to rely on, since a static library
// drops object files that nothing references.
[[maybe_unused]] const bool hookRegistered = (SingletonHelper::RegisterHook(), true);

}  // namespace

engine::Ref<engine::Component> SingletonHelper::Behaviour() { return HostComponent(); }

engine::SceneObject& SingletonHelper::HostObject() {
  engine::Component* host = HostComponent().Get();
  if (!host) throw engine::NullReferenceError("SingletonHelper::HostObject(): there is no helper host");
  return host->GetSceneObject();
}

void SingletonHelper::RegisterHook() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  engine::Engine::AddBeforeFirstSceneHook([](engine::Engine& engine) { Initialize(engine); });
}

void SingletonHelper::Initialize(engine::Engine& engine) {
  engine::SceneObject& host = engine.CreateObject("SceneHelpers");
  HostComponent() = engine::Ref<engine::Component>(host.AddComponent<SingletonHelper>());
  engine.MarkPersistent(host);
}

}  // namespace SceneHelpers
