#pragma once

namespace engine {

class BulletWorld;
class Engine;
class PhysicsMembership;
class TriggerContacts;

// One physics step of a world: the sync of what moved since the last step (the watched transforms that changed,
// the bodies given a MovePosition or MoveRotation), the simulation of FixedDeltaTime(), the write-back of the
// bodies' new poses to their transforms (keeping each dynamic body's pose before and after the step), then the
// trigger contacts that began. Nothing that stayed still is visited. Internal to the physics module.
class PhysicsStep {
 public:
  PhysicsStep(Engine& engine, BulletWorld& bullet, PhysicsMembership& membership, TriggerContacts& contacts);

  void Run();

 private:
  void Sync();
  void ApplyMoves();
  void WriteBack();

  Engine& engine_;
  BulletWorld& bullet_;
  PhysicsMembership& membership_;
  TriggerContacts& contacts_;
};

}  // namespace engine
