/*
 * Runs a race from building its level to the win or lose screen. ResetGame() builds the segments
 * and shows the main screen, StartGame() applies the tuning values and sets running and
 * inputEnabled, and CompleteSegment() leads to the next segment or to EndGame(). Work that may
 * have to wait is split into a coroutine that awaits the task and a plain method that does the
 * rest, so the immediate and the delayed path share their last steps. levelBuilds ties a delayed
 * segment change to the level it was asked for in.
 */
#include "game/race/GameplayManager.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/core/RandomStateScope.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/ui/PointerEventData.h"
#include "game/data/Persistence.h"
#include "game/level/Course.h"
#include "game/level/GameSettings.h"
#include "game/level/LevelSettings.h"
#include "game/race/MainManager.h"
#include "game/racers/HumanCharacter.h"
#include "game/ui/HapticManager.h"
#include "game/ui/InputHandler.h"
#include "game/ui/SoundManager.h"
#include "game/ui/UIConfigurator.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

// Added to the level number, wrapping as a 32-bit signed sum, to seed the level's segment choice.
constexpr std::int32_t kLevelSeedOffset = 0x3FFFFFFF;

// Returns the one stored reference itself, created on first use, so OnCreate() can fill it and
// OnDestroy() can clear it.
engine::Ref<GameplayManager>& Registered() {
  static engine::Ref<GameplayManager> instance;
  return instance;
}

void CheckGameplayManagerValues(const GameplayManager& manager, engine::FieldProblems& problems) {
  const float unit = manager.fuelUnitDuration;
  problems.Check("fuelUnitDuration", "GameplayManager::fuelUnitDuration",
                 unit > 0.0f && std::isfinite(unit) ? std::string() : fmt::format("{} is not a duration > 0", unit));
}

// The first course in `segment` and its descendants, depth-first, self first, skipping the descendants switched off
// by their own flag. The segment's own flag is not looked at: the next segment is looked up while it is still off,
// just before it is switched on, and its racers need the course it will have then.
Course* FindSegmentCourse(const engine::SceneObject& segment) {
  if (Course* course = segment.GetComponent<Course>()) return course;
  for (const engine::Transform* child : segment.GetTransform().Children()) {
    const engine::SceneObject& object = child->GetSceneObject();
    // Skipping a child leaves out its whole subtree, even descendants whose own flag is on.
    if (!object.ActiveSelf()) continue;
    if (Course* course = FindSegmentCourse(object)) return course;
  }
  return nullptr;
}

}  // namespace

const engine::TypeInfo& GameplayManager::StaticType() {
  using M = GameplayManager;
  // The quoted names are the keys in designer data and are separate from the member names. The
  // last three fields are scene references and carry no editor marker.
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<M>("GameplayManager")
          .Field("forceLevel", &M::forceLevel, engine::IntFromConfiguratorAttribute("Force level (0 to not force)"))
          .Field("preventLosing", &M::preventLosing, engine::BoolFromConfiguratorAttribute("Prevent losing"))
          .Field("cameraOffset", &M::cameraOffset, engine::Vector3FromConfiguratorAttribute("Camera offset"))
          .Field("cameraRotation", &M::cameraRotation, engine::Vector3FromConfiguratorAttribute("Camera rotation"))
          .Field("viewDistance", &M::viewDistance, engine::FloatFromConfiguratorAttribute("View distance"))
          .Field("useJoystick", &M::useJoystick, engine::BoolFromConfiguratorAttribute("Joystick"))
          .Field("playerRotationSpeed", &M::playerRotationSpeed,
                 engine::FloatFromConfiguratorAttribute("Player turn speed"))
          .Field("playerRunSpeed", &M::playerRunSpeed, engine::FloatFromConfiguratorAttribute("Player run speed"))
          .Field("playerFlySpeed", &M::playerFlySpeed, engine::FloatFromConfiguratorAttribute("Player fly speed"))
          .Field("playerDragSensibility", &M::playerDragSensibility,
                 engine::FloatFromConfiguratorAttribute("Player drag sensibility"))
          .Field("playerJoystickSensibility", &M::playerJoystickSensibility,
                 engine::FloatFromConfiguratorAttribute("Player joystick sensibility"))
          .Field("fuelUnitDuration", &M::fuelUnitDuration,
                 engine::FloatFromConfiguratorAttribute("Fuel duration per unit"))
          .Field("gameCamera", &M::gameCamera)
          .Field("inputHandler", &M::inputHandler)
          .Field("player", &M::player)
          .Check(&CheckGameplayManagerValues)
          .Build();
  return type;
}

engine::Ref<GameplayManager> GameplayManager::Instance() { return Registered(); }

engine::Ref<engine::SceneObject> GameplayManager::CurrentLevelSegmentObject() const {
  return currentLevelSegments[CurrentSlot("GameplayManager::CurrentLevelSegmentObject()")];
}

std::size_t GameplayManager::CurrentSlot(const char* operation) const {
  // The negative test comes first so that the cast below cannot wrap. Before the first build the
  // index is 0 and the list is empty, so this throws "segment 0: the level has 0 segments".
  if (currentLevelSegment < 0 || currentLevelSegment >= static_cast<std::int32_t>(currentLevelSegments.size())) {
    throw engine::IndexOutOfRangeError(fmt::format("{}: segment {}: the level has {} segments", operation,
                                                   currentLevelSegment, currentLevelSegments.size()));
  }
  return static_cast<std::size_t>(currentLevelSegment);
}

void GameplayManager::OnCreate() {
  if (Registered() != nullptr) return;
  Registered() = engine::Ref<GameplayManager>(this);
}

void GameplayManager::OnFirstFrame() {
  engine::Transform& cameraTransform = gameCamera->GetSceneObject().GetTransform();
  // Parenting comes before the reads below: the local position and angles must be those relative
  // to the racer, because StartGame() writes them back as such.
  cameraTransform.SetParent(&player->GetSceneObject().GetTransform(), true);
  cameraOffset = cameraTransform.LocalPosition();
  cameraRotation = cameraTransform.LocalEulerAngles();
  viewDistance = gameCamera->FarClipPlane();
  useJoystick = inputHandler->UseJoystick();
  playerRotationSpeed = player->rotationSpeed;
  playerRunSpeed = player->runSpeed;
  playerFlySpeed = player->flySpeed;
  playerDragSensibility = player->dragSensibility;
  playerJoystickSensibility = player->joystickSensibility;
  // The parameter panel's saved values replace the scene's from here on; a bad saved entry is reported and the rest
  // of the start goes on.
  if (UIConfigurator* panel = UIConfigurator::Instance().Get()) {
    try {
      // Runs after the scene's values are taken, which would otherwise overwrite the saved ones,
      // and before ResetGame(), which reads forceLevel.
      panel->ExtractConfigurations(*this);
    } catch (...) {
      engine::ReportUnhandledError(OwnerDescription(), std::current_exception());
    }
  }
  ResetGame();
}

void GameplayManager::OnDestroy() {
  if (Registered() == this) Registered().Reset();
}

void GameplayManager::SetCurrentLevelSegment(std::int32_t segment) {
  // Set before the lookup because CurrentSlot() checks the member, not the argument.
  currentLevelSegment = segment;
  const engine::Ref<engine::SceneObject>& instance =
      currentLevelSegments[CurrentSlot("GameplayManager::SetCurrentLevelSegment()")];
  // An empty slot or a segment without a course clears currentCourse, so the previous segment's
  // course does not linger.
  currentCourse = instance != nullptr ? FindSegmentCourse(*instance) : nullptr;
}

std::int32_t GameplayManager::LevelSeed(std::int32_t level) {
  // The sum is made unsigned because signed overflow is undefined. Level 0 gives 1073741823 and
  // level 1 gives 1073741824; level 1073741825 is the first to wrap, to -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(level) + static_cast<std::uint32_t>(kLevelSeedOffset));
}

void GameplayManager::ResetGame() {
  running = false;
  inputEnabled = false;
  // From here on a segment change still waiting for its task carries an older number, and
  // ChangeSegment() drops it.
  ++levelBuilds;

  engine::Engine& engine = GetEngine();
  for (const engine::Ref<engine::SceneObject>& segment : currentLevelSegments) {
    // Slots are empty for segments that ChangeSegment() has already removed.
    if (segment != nullptr) engine.Destroy(*segment);
  }
  currentLevelSegments.clear();

  MainManager& main = *MainManager::Instance();
  // A forceLevel of 3 plays level index 2. It is written to MainManager at each reset, so the
  // advance after a win is overwritten by the next one.
  if (forceLevel >= 1) main.SetCurrentLevel(forceLevel - 1);
  const std::int32_t level = main.CurrentLevel();
  {
    // A level built from its seed, failing or not, leaves the racers and the camera drawing where they were.
    const engine::RandomStateScope keeper;
    // The keeper must already exist here, as it saves the state this call replaces. Seeding before
    // the segments are chosen makes the draws start from the same state each time a level is
    // built.
    engine::Random::InitState(LevelSeed(level));
    currentLevelSettings = main.gameSettings->GetLevelSettings(level);
    const std::vector<engine::Ref<engine::Template>> templates = currentLevelSettings->ChooseSegmentsTemplates();
    {
      // One scope for the whole level: the segments' creation steps run together, for the first one only.
      engine::Engine::BuildScope scope(engine);
      currentLevelSegments.reserve(templates.size());
      for (std::size_t i = 0; i < templates.size(); ++i) {
        // No parent: the copy stands at the template's own stored position and rotation.
        engine::SceneObject& instance = engine::Instantiate(templates[i]);
        instance.SetActive(i == 0);
        currentLevelSegments.emplace_back(instance);
      }
    }
    // Needs the filled list, and throws IndexOutOfRangeError through CurrentSlot() if the level
    // chose no templates.
    SetCurrentLevelSegment(0);
    player->ResetState(glm::vec3(0.0f), 0.0f);
  }
  UIManager::Instance()->ShowMainScreen();
}

void GameplayManager::StartGame() {
  // A second start during a race would otherwise move gameStartTime and tell the racers to start
  // again.
  if (running) return;

  engine::Transform& cameraTransform = gameCamera->GetSceneObject().GetTransform();
  cameraTransform.SetLocalPosition(cameraOffset);
  cameraTransform.SetLocalEulerAngles(cameraRotation);
  gameCamera->SetFarClipPlane(viewDistance);
  inputHandler->SetUseJoystick(useJoystick);
  HumanCharacter& racer = *player;
  racer.rotationSpeed = playerRotationSpeed;
  racer.runSpeed = playerRunSpeed;
  racer.flySpeed = playerFlySpeed;
  racer.dragSensibility = playerDragSensibility;
  racer.joystickSensibility = playerJoystickSensibility;

  // The flags and the start time are set before the screen, the sounds and the racers are told, so
  // anything they ask of the manager already describes the running race.
  running = true;
  gameStartTime = static_cast<float>(GetEngine().Time());
  inputEnabled = true;
  UIManager::Instance()->ShowInGameScreen();
  HapticManager::OnGameStart();
  SoundManager::OnGameStart();
  racer.OnGameStart();

  // Also cleared before use, in case an earlier start threw part-way and left its pointers behind.
  racersToStart.clear();
  const engine::Ref<engine::SceneObject> segment = CurrentLevelSegmentObject();
  // Gathers the characters under the current segment; the player's racer has been told through its
  // own reference just above.
  if (segment != nullptr) segment->GetComponentsInChildren<Character>(racersToStart);
  for (Character* character : racersToStart) character->OnGameStart();
  // These are raw pointers, and the characters are destroyed with their segment, so none are kept
  // past this call.
  racersToStart.clear();
}

// Needs a current segment that still exists; before the first build CurrentSlot() throws.
void GameplayManager::SetLevelVisible(bool visible) { CurrentLevelSegmentObject()->SetActive(visible); }

void GameplayManager::CompleteSegment(engine::Task<> waitForAnimations) {
  // Goes off before any wait, so the player cannot steer while the task runs; ChangeSegment()
  // turns it on again.
  inputEnabled = false;
  // Of three segments, indices 0 and 1 move on and index 2 ends the race. The size is made signed
  // before subtracting, so an empty list gives -1 rather than a huge number.
  if (currentLevelSegment < static_cast<std::int32_t>(currentLevelSegments.size()) - 1) {
    MoveToNextSegment(std::move(waitForAnimations));
  } else {
    EndGame(true, std::move(waitForAnimations));
  }
}

void GameplayManager::MoveToNextSegment(engine::Task<> waitForAnimations) {
  if (waitForAnimations.Valid()) {
    // levelBuilds is copied at the time of the request; read after the wait it would match
    // whatever level is current then. Nobody awaits the returned task, so Forget() detaches it
    // under a name for reports.
    ChangeSegmentAfter(std::move(waitForAnimations), levelBuilds).Forget("GameplayManager::MoveToNextSegment()");
  } else {
    ChangeSegment(levelBuilds);
  }
}

engine::Task<> GameplayManager::ChangeSegmentAfter(engine::Task<> wait, std::uint32_t build) {
  // The manager may be destroyed while the coroutine is suspended, which leaves this dangling. The
  // reference is taken before the wait and tested after it, and no member is touched in between.
  const engine::Ref<GameplayManager> self(this);
  co_await wait;
  if (self == nullptr) co_return;
  self->ChangeSegment(build);
}

void GameplayManager::ChangeSegment(std::uint32_t build) {
  // A reset while waiting built another level: this change belonged to the old one.
  if (build != levelBuilds) return;
  engine::Ref<engine::SceneObject>& slot = currentLevelSegments[CurrentSlot("GameplayManager::MoveToNextSegment()")];
  if (slot != nullptr) GetEngine().Destroy(*slot);
  // The slot is emptied but not erased, so the segments after it keep their indices and
  // currentLevelSegment + 1 is the next one.
  slot.Reset();
  const std::int32_t next = currentLevelSegment + 1;
  SetCurrentLevelSegment(next);
  CurrentLevelSegmentObject()->SetActive(true);
  // Input returns once the next segment and its course are in place.
  inputEnabled = true;
}

void GameplayManager::EndGame(bool victory, engine::Task<> waitForAnimations) {
  // Makes the first result count: running goes off below before any wait, so a fall reported after
  // a finish, or the reverse, stops here.
  if (!running) return;
  // A prevented loss returns before the flags change, so the race goes on with input as it was.
  if (!victory && preventLosing) return;
  running = false;
  inputEnabled = false;
  if (waitForAnimations.Valid()) {
    FinishGameAfter(std::move(waitForAnimations), victory).Forget("GameplayManager::EndGame()");
  } else {
    FinishGame(victory);
  }
}

engine::Task<> GameplayManager::FinishGameAfter(engine::Task<> wait, bool victory) {
  // Taken before the wait for the same reason as in ChangeSegmentAfter().
  const engine::Ref<GameplayManager> self(this);
  co_await wait;
  if (self == nullptr) co_return;
  self->FinishGame(victory);
}

void GameplayManager::FinishGame(bool victory) {
  if (victory) {
    MainManager& main = *MainManager::Instance();
    // A loss skips this, so the next reset builds the same level number again, from the same seed.
    main.SetCurrentLevel(main.CurrentLevel() + 1);
    UIManager::Instance()->ShowWinScreen();
  } else {
    UIManager::Instance()->ShowLoseScreen();
  }
  SoundManager::OnGameEnd(victory);
  // Saving comes after the level has advanced, so that a win is part of what is saved.
  Persistence::Save();
}

void GameplayManager::OnPointerDown(const engine::PointerEventData& eventData) {
  // Both flags are needed: between CompleteSegment() and the next segment the race is still
  // running while input is off.
  if (running && inputEnabled) player->OnPointerDown(eventData);
}

void GameplayManager::OnDrag(const engine::PointerEventData& eventData) {
  if (running && inputEnabled) player->OnDrag(eventData);
}

void GameplayManager::OnPointerUp(const engine::PointerEventData& /*eventData*/) {}

void GameplayManager::OnJoystickChanged(const glm::vec2& value) {
  if (running && inputEnabled) player->OnJoystickChanged(value);
}

void GameplayManager::OnJoystickButton(bool /*pressed*/, const glm::vec2& /*value*/) {}

void GameplayManager::OnCharacterDeath(Character& character) {
  // Compares identity, so falls of the other racers do not end the race.
  if (player.Get() == &character) EndGame(false);
}

void GameplayManager::OnCharacterFinish(Character& character) {
  // Goes straight to EndGame() and not through CompleteSegment(), so the player's finish wins the
  // race whichever segment is current.
  if (player.Get() == &character) EndGame(true);
}

void GameplayManager::OnCharacterPickUp(Character& character) {
  // Pickups by other racers make no sound from here.
  if (player.Get() == &character) SoundManager::OnPlayerPickUp();
}

}  // namespace game
