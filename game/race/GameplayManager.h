#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class TypeInfo;
}

namespace game {

class Character;
class Course;

// Drives one race at a time; placed once in the game scene and reached by the racers through Instance(): they read
// preventLosing and fuelUnitDuration where they use them and report their own fall or finish.
//
//   {"type": "GameplayManager", "preventLosing": false, "fuelUnitDuration": 1}
//
// So far it holds what the racers use; resetting, starting and ending races, building levels and routing input
// arrive with the race flow.
class GameplayManager : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  // The registered manager; none before the first creation step and after its destruction.
  static engine::Ref<GameplayManager> Instance();

  // While true the player cannot lose: an end of race without victory is ignored, and running out of fuel no
  // longer makes a racer fall. Parameter editor: "Prevent losing".
  bool preventLosing = false;
  // s of flight one fuel pickup gives, > 0 (the fuel gauge divides by it). Parameter editor: "Fuel duration per
  // unit".
  float fuelUnitDuration = 1.0f;

  // The course of the current segment, along which the computer racers steer; none until a level is built.
  const engine::Ref<Course>& CurrentCourse() const { return currentCourse; }
  // Makes `course` the course of the current segment.
  void SetCurrentCourse(const engine::Ref<Course>& course) { currentCourse = course; }

  // The racers' reports, overridable so that a test scene can stand in a manager that watches them.
  // A racer dropped too far below its last ground height. Only the player's racer's fall will end the race.
  virtual void OnCharacterDeath(Character& character);
  // A racer touched the goal. Only the player's racer's finish will end the race, as a win.
  virtual void OnCharacterFinish(Character& character);

 protected:
  // A manager already registered (and alive) keeps its place: a second one in the scene stays unregistered.
  void OnCreate() override;
  // The registered manager clears Instance(); another one does nothing.
  void OnDestroy() override;

 private:
  engine::Ref<Course> currentCourse;
};

}  // namespace game
