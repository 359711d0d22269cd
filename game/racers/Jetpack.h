#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
class ParticleEmitter;
class TypeInfo;
}  // namespace engine

namespace game {

class Fuel;

// A racer's tank, holding seconds of flight, and its engine flames. The carried cans stacked on fuelRoot are the
// fuel gauge: after every change of FuelDuration() there are n = ceil(FuelDuration() / fuelUnitDuration) cans (none
// when empty), every can but the top one full and the top one showing FuelDuration() / fuelUnitDuration − (n − 1).
// The unit is the gameplay manager's fuelUnitDuration, read each time it is used.
//
//   {"type": "Jetpack", "particles": [{"ref": "flames", "component": "ParticleEmitter"}],
//    "fuelRoot": {"ref": "back"}, "fuelRootOffset": [0, 0, 0], "fuelIncrementalOffset": [0, 0.4, 0],
//    "fuelRootRotation": [0, 0, 0]}
//
// Changing the tank allocates nothing: a can is the picked-up pickup itself, and a used-up can is destroyed. The
// stack's root has room for 16 cans more than it held at the jetpack's switch-on.
class Jetpack : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();
  Jetpack();

  std::vector<engine::Ref<engine::ParticleEmitter>> particles;  // the engine flames
  engine::Ref<engine::SceneObject> fuelRoot;           // where the can stack sits; none: the jetpack's own object
  glm::vec3 fuelRootOffset{0.0f};                      // local position of the bottom can in fuelRoot
  glm::vec3 fuelIncrementalOffset{0.0f, 1.0f, 0.0f};   // local offset from one can to the next in fuelRoot
  glm::quat fuelRootRotation{1.0f, 0.0f, 0.0f, 0.0f};  // local rotation of every can

  // s of flight left, never negative.
  float FuelDuration() const { return fuelDuration; }
  // The carried cans, bottom first.
  const std::vector<engine::Ref<Fuel>>& FuelCans() const { return fuelCans; }

  // Stacks a pickup that Fuel::SetPickedUp() has just taken: it becomes the top can, the can below it full, and the
  // tank gains one unit, so the new top can shows what the previous top can had left.
  void AddFuel(Fuel& fuel);
  // FuelDuration() − duration; the whole tank or more empties it and destroys every can.
  void ConsumeFuel(float duration);
  // Starts (true) or stops (false) every flame emitter, in order.
  void SetEngineOn(bool value);

 private:
  // Makes room on the stack's root for a full stack more, so that stacking a can inside a physics step does not
  // grow its child list.
  void OnEnable() override;
  // Stores the tank (0 for a value <= 0), then brings the stack in line with it. InvalidOperationError, with the
  // tank already stored, when a value > 0 meets no gameplay manager or a fuelUnitDuration that is not > 0.
  void SetFuelDuration(float value);
  // The gameplay manager's fuelUnitDuration, checked.
  float UnitDuration(const char* operation) const;

  float fuelDuration = 0.0f;  // s
  std::vector<engine::Ref<Fuel>> fuelCans;
};

}  // namespace game
