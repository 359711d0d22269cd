#pragma once

// Pieces of a race scene for the racer tests, built in code as a segment's designer data would build them: the
// gameplay manager, ground boxes, fuel pickups and racers.
#include <string>
#include <vector>

#include "engine/anim/AnimationGraph.h"
#include "engine/anim/AnimationStateMachine.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/race/GameplayManager.h"
#include "game/racers/Character.h"
#include "game/racers/Fuel.h"
#include "game/racers/Jetpack.h"
#include "tests/support/AllocationCounter.h"

namespace racertest {

using engine::SceneObject;

constexpr int kRacerLayer = 2;  // outside the racers' ground mask
constexpr double kStep = 0.02;  // s; the engine's physics step, one per frame of this length

// The gameplay manager as the scene holds it, writing down the racers' reports: "death <racer>", "finish <racer>".
class RecordingGameplayManager : public game::GameplayManager {
 public:
  RecordingGameplayManager() { reports.reserve(16); }
  std::vector<std::string> reports;

  void OnCharacterDeath(game::Character& character) override {
    reports.push_back("death " + character.GetSceneObject().Name());
  }
  void OnCharacterFinish(game::Character& character) override {
    reports.push_back("finish " + character.GetSceneObject().Name());
  }
};

inline RecordingGameplayManager& AddManager(engine::Engine& engine) {
  return engine.CreateObject("Gameplay").AddComponent<RecordingGameplayManager>();
}

// A static ground box spanning x in [-10, 10], z in [zFrom, zTo], its top at `top`.
inline SceneObject& AddGround(engine::Engine& engine, float zFrom, float zTo, float top = 0.0f) {
  SceneObject& ground = engine.CreateObject("Ground");
  ground.GetTransform().SetPosition({0, top - 0.5f, (zFrom + zTo) / 2});
  ground.AddComponent<engine::BoxCollider>().SetSize({20, 1, zTo - zFrom});
  return ground;
}

// A fuel pickup at `position`: a trigger sphere of `radius`, an idle effect and a fill indicator as children.
inline game::Fuel& AddPickup(engine::Engine& engine, const std::string& name, const glm::vec3& position,
                             float radius = 0.5f) {
  SceneObject& object = engine.CreateObject(name);
  object.GetTransform().SetPosition(position);
  auto& sphere = object.AddComponent<engine::SphereCollider>();
  sphere.SetIsTrigger(true);
  sphere.SetRadius(radius);
  game::Fuel& fuel = object.AddComponent<game::Fuel>();
  fuel.particles = engine.CreateObject("Glow", &object.GetTransform());
  fuel.remainingFuel = engine.CreateObject("Fill", &object.GetTransform());
  return fuel;
}

// Counts the heap allocations made inside physics steps: from the physics step of the first component switched on
// to the end of the step, simulation and trigger contacts included. Made before anything else in the scene.
class PhysicsStepAllocations : public engine::Component {
 public:
  std::size_t Count() const { return count; }
  void Reset() { count = 0; }

 private:
  void OnCreate() override {
    hook = GetEngine().AddPhaseHook(engine::Engine::Phase::AfterPhysicsStep, [this] {
      if (inStep) count += testsupport::AllocationCount() - start;
      inStep = false;
    });
  }
  void OnDestroy() override { GetEngine().RemovePhaseHook(engine::Engine::Phase::AfterPhysicsStep, hook); }
  void OnPhysicsStep() override {
    start = testsupport::AllocationCount();
    inStep = true;
  }

  engine::SubscriptionToken hook = 0;
  std::size_t start = 0;
  std::size_t count = 0;
  bool inStep = false;
};

// The fill a can shows: its indicator's local y scale.
inline float Fill(const game::Fuel& fuel) { return fuel.remainingFuel->GetTransform().LocalScale().y; }

// The racers' animation graph: the four parameters a racer drives, one state.
inline engine::AnimationGraph& RacerGraph() {
  static engine::AnimationGraph graph;
  if (graph.states.empty()) {
    const auto parameter = [](const char* name, engine::AnimationParameter::Type type) {
      engine::AnimationParameter made;
      made.name = name;
      made.type = type;
      graph.parameters.push_back(made);
    };
    parameter("Fly", engine::AnimationParameter::Type::Bool);
    parameter("Fall", engine::AnimationParameter::Type::Bool);
    parameter("Speed", engine::AnimationParameter::Type::Float);
    parameter("Reset", engine::AnimationParameter::Type::Trigger);
    graph.states.emplace_back().name = "Run";
  }
  return graph;
}

// A racer of type T at rest at `position` facing +z: a capsule of radius 0.5 and height 2 standing on its pivot,
// without friction, on the racer layer; its body, animation, jetpack with two flames and a can stack on "Back",
// then T. Built in one scope, as a copy of its template is; reset as the gameplay manager resets the player.
template <class T>
T& AddRacer(engine::Engine& engine, const std::string& name, const glm::vec3& position) {
  T* racer = nullptr;
  {
    engine::Engine::BuildScope scope(engine);
    SceneObject& object = engine.CreateObject(name);
    object.SetLayer(kRacerLayer);
    object.GetTransform().SetPosition(position);
    auto& capsule = object.AddComponent<engine::CapsuleCollider>();
    capsule.SetCenter({0, 1, 0});
    capsule.SetFriction(0);
    object.AddComponent<engine::Rigidbody>();
    object.AddComponent<engine::AnimationStateMachine>().SetGraph(RacerGraph());
    auto& jetpack = object.AddComponent<game::Jetpack>();
    jetpack.fuelRoot = engine.CreateObject("Back", &object.GetTransform());
    for (const char* flame : {"FlameLeft", "FlameRight"}) {
      auto& emitter = engine.CreateObject(flame, &object.GetTransform()).AddComponent<engine::ParticleEmitter>();
      emitter.SetPlayOnStart(false);
      jetpack.particles.emplace_back(&emitter);
    }
    racer = &object.AddComponent<T>();
  }
  racer->ResetState(position, 0.0f);
  return *racer;
}

}  // namespace racertest
