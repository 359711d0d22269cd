#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"

namespace engine {
class Camera;
class SceneObject;
struct PointerEventData;
class TypeInfo;
}  // namespace engine

namespace game {

class Character;
class Course;
class HumanCharacter;
class InputHandler;
class LevelSettings;

// Drives one race at a time; placed once in the game scene with the race camera, the input handler and the player's
// racer. It builds the current level from segment templates, starts the race on the start button, passes the
// player's input on while the race runs and ends it when the player's racer finishes or falls. The racers reach it
// through Instance(): they read preventLosing and fuelUnitDuration where they use them and report their own fall
// or finish.
//
//   {"type": "GameplayManager", "forceLevel": 0, "preventLosing": false, "fuelUnitDuration": 1,
//    "gameCamera": {"ref": "camera", "component": "Camera"},
//    "inputHandler": {"ref": "input", "component": "InputHandler"},
//    "player": {"ref": "player", "component": "HumanCharacter"}}
//
// The twelve fields from forceLevel to fuelUnitDuration carry the parameter editor's markers, in this order. The
// nine camera, input and player values are taken from the scene before the first frame and applied at every
// StartGame, so an edit between races shows in the next one.
//
// Lifecycle: creation registers Instance(); the first-frame step parents the camera to the player's racer, takes
// the tuning values and runs ResetGame(). The manager checks none of its references (camera, input handler,
// player, MainManager::Instance() with its game settings, UIManager::Instance()); the scene must set them all.
// Main thread only.
class GameplayManager : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  // The registered manager; none before the first creation step and after its destruction.
  static engine::Ref<GameplayManager> Instance();

  std::int32_t forceLevel = 0;  // >= 1: every reset plays level index forceLevel - 1; 0 or less: the saved level
  // While true the player cannot lose: an end of race without victory is ignored, and running out of fuel no
  // longer makes a racer fall.
  bool preventLosing = false;

 private:
  glm::vec3 cameraOffset{0.0f};            // the race camera's local position under the player's racer
  glm::vec3 cameraRotation{0.0f};          // its local rotation there, Euler angles in degrees
  float viewDistance = 0.0f;               // world units; the race camera's far clip distance
  bool useJoystick = false;                // true: virtual joystick; false: drag steering
  float playerRotationSpeed = 0.0f;        // deg/s; for the player's rotationSpeed
  float playerRunSpeed = 0.0f;             // units/s; for the player's runSpeed
  float playerFlySpeed = 0.0f;             // units/s; for the player's flySpeed
  float playerDragSensibility = 0.0f;      // deg per screen-high drag; for the player's dragSensibility
  float playerJoystickSensibility = 0.0f;  // deg/s at full deflection; for the player's joystickSensibility

 public:
  float fuelUnitDuration = 1.0f;  // s of flight one fuel pickup gives, > 0 (the fuel gauge divides by it)

  engine::Ref<engine::Camera> gameCamera;  // the race camera; follows the player's racer from the first frame
  engine::Ref<InputHandler> inputHandler;
  engine::Ref<HumanCharacter> player;

  // A race is in progress: from StartGame until the end of the race or the next reset.
  bool Running() const { return running; }
  // s of engine time (scaled) at the last StartGame.
  float GameStartTime() const { return gameStartTime; }
  // Input reaches the player's racer (only while Running() as well).
  bool InputEnabled() const { return inputEnabled; }
  // The settings of the level the last reset built; none before it.
  const engine::Ref<LevelSettings>& CurrentLevelSettings() const { return currentLevelSettings; }
  // Index of the current segment among CurrentLevelSegments().
  std::int32_t CurrentLevelSegment() const { return currentLevelSegment; }
  // The current segment instance; none once it has been removed.
  engine::Ref<engine::SceneObject> CurrentLevelSegmentObject() const;
  // The level's segment instances in level order; a segment removed after its completion leaves an empty slot.
  const std::vector<engine::Ref<engine::SceneObject>>& CurrentLevelSegments() const { return currentLevelSegments; }
  // The course of the current segment, along which the computer racers steer; none until a level is built.
  const engine::Ref<Course>& CurrentCourse() const { return currentCourse; }
  // Makes `course` the course of the current segment.
  void SetCurrentCourse(const engine::Ref<Course>& course) { currentCourse = course; }

  // The seed of a level's segment choice: level + 0x3FFFFFFF (1073741823) as 32-bit signed integers, wrapping.
  static std::int32_t LevelSeed(std::int32_t level);

  // Back to the main screen with the current level built anew: the old segment instances are destroyed (at the end
  // of the frame), the segments are chosen with the shared random generator seeded from the level number alone
  // (its state is put back afterwards, so other users of it see no draw) and copied in one build scope, only the
  // first one active; the player's racer goes back to the origin facing +z.
  void ResetGame();
  // Applies the tuning values and starts the race; does nothing while one runs.
  void StartGame();
  // Switches the current segment instance on or off.
  void SetLevelVisible(bool visible);
  // Input off, then the next segment (MoveToNextSegment) or, on the last one, the end of the race as a win. The
  // task, if given, is awaited first; this returns as soon as it has to wait.
  void CompleteSegment(engine::Task<> waitForAnimations = {});
  // Ends the race once: nothing when no race runs or when a loss is to be prevented; otherwise Running and input
  // go off at once, and after the task, if given, the level advances on a win, the win or lose screen is shown and
  // the progress saved. Returns as soon as it has to wait. A task that fails or is cancelled ends it at the wait
  // (reported as an unhandled error); a manager destroyed meanwhile ends it quietly.
  void EndGame(bool victory, engine::Task<> waitForAnimations = {});

  // The input handler's events: while a race runs with input enabled they go unchanged to the player's racer,
  // otherwise they are dropped. Releases and joystick presses have no effect. Overridable so that a test scene can
  // stand in a manager that watches them.
  virtual void OnPointerDown(const engine::PointerEventData& eventData);
  virtual void OnDrag(const engine::PointerEventData& eventData);
  virtual void OnPointerUp(const engine::PointerEventData& eventData);
  virtual void OnJoystickChanged(const glm::vec2& value);
  virtual void OnJoystickButton(bool pressed, const glm::vec2& value);

  // The racers' reports, overridable so that a test scene can stand in a manager that watches them.
  // A racer dropped too far below its last ground height: the player's racer's fall ends the race as a loss.
  virtual void OnCharacterDeath(Character& character);
  // A racer touched the goal: the player's racer's finish ends the race as a win, whoever came first.
  virtual void OnCharacterFinish(Character& character);
  // A racer took a fuel pickup: the player's racer's pickup plays its sound (SoundManager).
  virtual void OnCharacterPickUp(Character& character);

 protected:
  // A manager already registered (and alive) keeps its place: a second one in the scene stays unregistered.
  void OnCreate() override;
  // Camera under the player's racer (keeping its world place), tuning values taken, the marked fields handed to the
  // parameter panel (UIConfigurator::Instance(), if any), which loads their saved values, then ResetGame().
  void OnFirstFrame() override;
  // The registered manager clears Instance(); another one does nothing.
  void OnDestroy() override;

 private:
  // currentLevelSegment as an index; IndexOutOfRangeError naming `operation` when the level has no such segment.
  std::size_t CurrentSlot(const char* operation) const;
  // Sets currentLevelSegment and looks up CurrentCourse in that instance, depth-first, among the objects switched
  // on by their own flag (the instance itself may still be off).
  void SetCurrentLevelSegment(std::int32_t segment);
  // Input off, the current segment removed and the next one switched on, after the task if one is given.
  void MoveToNextSegment(engine::Task<> waitForAnimations);
  // The steps after MoveToNextSegment's wait; `build` is the reset the change was asked for in.
  void ChangeSegment(std::uint32_t build);
  // The steps after EndGame's wait.
  void FinishGame(bool victory);
  engine::Task<> ChangeSegmentAfter(engine::Task<> wait, std::uint32_t build);
  engine::Task<> FinishGameAfter(engine::Task<> wait, bool victory);

  std::vector<engine::Ref<engine::SceneObject>> currentLevelSegments;
  std::int32_t currentLevelSegment = 0;
  bool running = false;
  bool inputEnabled = false;
  float gameStartTime = 0.0f;
  engine::Ref<LevelSettings> currentLevelSettings;
  engine::Ref<Course> currentCourse;
  std::uint32_t levelBuilds = 0;          // resets so far; a segment change waiting across a reset is dropped
  std::vector<Character*> racersToStart;  // StartGame's scratch list, kept to spare an allocation per race
};

}  // namespace game
