/*
 * Plays a race from the main screen to the next level's first frame and reports how it went.
 * RunRace taps the start button, gathers the racers, then repeats autopilot step, engine frame and
 * pickup count until the race ends or the step limit is reached. The result and state hash are
 * taken before a continue button or reset replaces the level. Per-race members are cleared after
 * each start, while the race counter runs on.
 */
#include "game/race/RaceRunner.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"
#include "game/race/RaceStateHash.h"
#include "game/racers/BotCharacter.h"
#include "game/racers/Fuel.h"
#include "game/racers/HumanCharacter.h"
#include "game/racers/Jetpack.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/WinScreen.h"

namespace game {
namespace {

constexpr int kTapFinger = 0;

// True only when the screen is the single open one: a second screen open beside it, or a null
// screen, gives false.
bool OnlyScreen(const UIManager& ui, const ScreenController* screen) {
  return screen != nullptr && ui.OpenScreens().size() == 1 && ui.OpenScreens().front() == screen;
}

// Adds eight 32-bit words for each racer, with zeros for a missing body's velocity or a missing
// jetpack, so each racer takes up the same length of input. The hash depends on order: moving a
// line here changes the resulting values.
void AddRacer(RaceStateHash& hash, const Character& racer) {
  const engine::Rigidbody* body = racer.GetComponent<engine::Rigidbody>();
  hash.AddVector(body != nullptr ? body->Position() : racer.GetSceneObject().GetTransform().Position());
  hash.AddVector(body != nullptr ? body->Velocity() : glm::vec3(0.0f));
  const Jetpack* jetpack = racer.GetComponentInChildren<Jetpack>();
  hash.AddFloat(jetpack != nullptr ? jetpack->FuelDuration() : 0.0f);
  hash.AddUInt32(jetpack != nullptr ? static_cast<std::uint32_t>(jetpack->FuelCans().size()) : 0u);
}

// Presses and lifts a finger on the middle of `button` through the EventSystem, as a player taps it. Errors when the
// screen has no such button or something else lies over its middle.
void TapButton(engine::Engine& engine, const engine::Ref<engine::Button>& button, const char* name) {
  const engine::Button* target = button.Get();
  const engine::RectTransform* rect = target != nullptr ? target->GetComponent<engine::RectTransform>() : nullptr;
  if (rect == nullptr) {
    throw engine::InvalidOperationError(
        fmt::format("RaceRunner::RunRace(): the {} is not set or has no rectangle", name));
  }
  const std::array<glm::vec3, 4> corners = rect->WorldCorners();
  // Corners 0 and 2 are taken as diagonal opposites, so their average is the centre: (100, 40) and
  // (300, 100) give (200, 70).
  const glm::vec2 middle = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
  engine::EventSystem& events = engine.GetSystem<engine::EventSystem>();
  const engine::SceneObject* hit = events.PressTargetAt(middle);
  // The hit must be the button's own object, so a child object that would receive the press counts
  // as a cover too. Checking before the press keeps the tap from landing on something else.
  if (hit != &target->GetSceneObject()) {
    throw engine::InvalidOperationError(fmt::format("RaceRunner::RunRace(): the {} at ({}, {}) is covered by {}", name,
                                                    middle.x, middle.y, hit != nullptr ? hit->Name() : "nothing"));
  }
  events.PointerDown(kTapFinger, middle);
  events.PointerUp(kTapFinger, middle);
}

}  // namespace

const char* RaceOutcomeName(RaceOutcome outcome) {
  switch (outcome) {
    case RaceOutcome::Won:
      return "won";
    case RaceOutcome::Lost:
      return "lost";
    case RaceOutcome::Timeout:
      return "timeout";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new outcome is not handled.
  return "?";
}

RaceRunner::RaceRunner(engine::Engine& engine, Settings settings) : engine(engine), settings(settings) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, is
  // refused along with zero and negative limits.
  if (!(settings.timeLimit > 0.0)) {
    throw engine::InvalidOperationError("RaceRunner::RaceRunner(): the time limit must be more than 0 seconds");
  }
  // Space set aside once, so that the frames of a race need not allocate; CountPickups() also uses
  // this capacity as its signal to prune.
  cansSeen.reserve(64);
  bots.reserve(32);
  found.reserve(32);
}

RaceResult RaceRunner::RunRace() {
  const engine::Ref<GameplayManager> manager = GameplayManager::Instance();
  const engine::Ref<UIManager> ui = UIManager::Instance();
  const engine::Ref<MainManager> main = MainManager::Instance();
  if (manager == nullptr)
    throw engine::InvalidOperationError("RaceRunner::RunRace(): no gameplay manager is registered");
  if (ui == nullptr) throw engine::InvalidOperationError("RaceRunner::RunRace(): no screen manager is registered");
  if (main == nullptr)
    throw engine::InvalidOperationError("RaceRunner::RunRace(): no application manager is registered");
  if (!OnlyScreen(*ui, ui->mainScreen.Get())) {
    throw engine::InvalidOperationError("RaceRunner::RunRace(): the main screen is not the one shown");
  }

  RaceResult result;
  // Counted before the tap, so a race that fails to start still uses up a number.
  result.race = ++races;
  result.level = main->CurrentLevel();
  TapButton(engine, ui->mainScreen->startButton, "start button");
  if (!manager->Running())
    throw engine::InvalidOperationError("RaceRunner::RunRace(): the start button started no race");

  fuelPicked = 0;
  cansSeen.clear();
  playerJetpack = manager->player != nullptr ? manager->player->GetComponentInChildren<Jetpack>() : nullptr;
  bots.clear();
  found.clear();
  if (const engine::SceneObject* segment = manager->CurrentLevelSegmentObject().Get()) {
    segment->GetComponentsInChildren<BotCharacter>(found);  // the ones StartGame started
  }
  // The raw pointers in `found` are good only at this moment; the references kept in `bots` can be
  // tested later for racers destroyed during the race.
  for (BotCharacter* bot : found) bots.emplace_back(bot);
  if (settings.autopilot) {
    autopilot.emplace(*manager, settings.steering);
    autopilot->Begin();
  }

  const double dt = engine.FixedDeltaTime();
  // Turns the limit into whole steps, rounding up: at 0.02 s a step, 0.03 s gives 2 steps and 180
  // s gives 9000. The small subtraction keeps a quotient such as 9000.0000000001, a rounding
  // error, from becoming 9001.
  const auto limit = static_cast<std::int64_t>(std::ceil(settings.timeLimit / dt - 1e-9));
  std::int64_t steps = 0;
  // The manager is tested again on each pass because a frame may destroy it. The autopilot steps
  // before the frame so that its input is there for that frame, and pickups are counted after it.
  while (manager != nullptr && manager->Running() && steps < limit) {
    if (autopilot) autopilot->Step();
    engine.RunFrame(dt);
    ++steps;
    CountPickups();
  }
  if (manager == nullptr) throw engine::InvalidOperationError("RaceRunner::RunRace(): the gameplay manager went away");

  // Asks the manager and not the step count, so a race that ends on the very last step allowed is
  // still won or lost, not a timeout.
  if (manager->Running()) {
    result.outcome = RaceOutcome::Timeout;
  } else {
    // Any ending without the win screen alone on show counts as lost, including one whose screen
    // has not opened yet.
    result.outcome = OnlyScreen(*ui, ui->winScreen.Get()) ? RaceOutcome::Won : RaceOutcome::Lost;
  }
  // Rounding removes the noise of the multiplication: 617 steps of 0.02 s give exactly the double
  // nearest to 12.34.
  result.seconds = std::round(static_cast<double>(steps) * dt * 1000.0) / 1000.0;  // whole ms: steps of 20 ms
  result.fuelPicked = fuelPicked;
  result.botsFinished = CountFinishedBots();
  // Must precede the taps and the closing frame below, which replace the level being hashed.
  result.stateHash = StateHash();

  if (autopilot) {
    autopilot->End();
    autopilot.reset();
  }
  switch (result.outcome) {
    case RaceOutcome::Won:
      TapButton(engine, ui->winScreen->continueButton, "win screen's continue button");
      break;
    case RaceOutcome::Lost:
      if (OnlyScreen(*ui, ui->loseScreen.Get())) {
        TapButton(engine, ui->loseScreen->continueButton, "lose screen's continue button");
      } else {
        manager->ResetGame();  // an end of race still waiting for its task: no screen to press yet
      }
      break;
    case RaceOutcome::Timeout:
      manager->ResetGame();  // what a continue button does; the saved progress stays as it was
      break;
  }
  engine.RunFrame(dt);  // the old level goes at the end of this frame, the new one takes its first steps
  return result;
}

// Walks the stack from its top and stops at the first can already seen or gone, so the cost
// follows the number of new cans. With A and B seen and a stack of A, B, C, D, it counts D and C
// and stops at B. This relies on new cans being added at the back.
void RaceRunner::CountPickups() {
  const Jetpack* jetpack = playerJetpack.Get();
  if (jetpack == nullptr) return;
  const std::vector<engine::Ref<Fuel>>& cans = jetpack->FuelCans();
  for (auto can = cans.rbegin(); can != cans.rend(); ++can) {
    if (*can == nullptr || std::find(cansSeen.begin(), cansSeen.end(), *can) != cansSeen.end()) break;
    // When full, entries whose can was destroyed are dropped first; the vector grows only if none
    // can go.
    if (cansSeen.size() == cansSeen.capacity()) {
      std::erase_if(cansSeen, [](const engine::Ref<Fuel>& seen) { return seen == nullptr; });
    }
    cansSeen.push_back(*can);
    ++fuelPicked;
  }
}

int RaceRunner::CountFinishedBots() const {
  // A racer that touched the goal stops with its horizontal position frozen; a fallen one stops with it free.
  constexpr auto kFinished =
      engine::RigidbodyConstraints::FreezePositionX | engine::RigidbodyConstraints::FreezePositionZ;
  int finished = 0;
  for (const engine::Ref<BotCharacter>& ref : bots) {
    const BotCharacter* bot = ref.Get();
    if (bot == nullptr || bot->moving) continue;
    const engine::Rigidbody* body = bot->GetComponent<engine::Rigidbody>();
    // Comparing with the whole mask demands both axes; a test for non-zero would also accept a
    // body frozen on just one.
    if (body != nullptr && (body->Constraints() & kFinished) == kFinished) ++finished;
  }
  return finished;
}

// Reads the scene as it is now and changes nothing. Without a manager only the pickup count and
// the random state go in.
std::uint64_t RaceRunner::StateHash() const {
  RaceStateHash hash;
  const engine::Ref<GameplayManager> manager = GameplayManager::Instance();
  const HumanCharacter* player = manager != nullptr ? manager->player.Get() : nullptr;
  if (player != nullptr) AddRacer(hash, *player);
  const engine::SceneObject* segment = manager != nullptr ? manager->CurrentLevelSegmentObject().Get() : nullptr;
  std::vector<Character*> racers;
  if (segment != nullptr) segment->GetComponentsInChildren<Character>(racers, true);
  for (const Character* racer : racers) {
    // The player has gone in first already, so it is skipped here in case it also sits under the
    // segment.
    if (racer != player) AddRacer(hash, *racer);
  }
  hash.AddInt32(fuelPicked);
  std::vector<Fuel*> pickups;
  if (segment != nullptr) segment->GetComponentsInChildren<Fuel>(pickups, true);
  for (const Fuel* pickup : pickups) hash.AddBool(pickup->PickedUp());
  // Makes two runs differ when their scenes look alike but they drew different amounts of random
  // numbers, which would drive them apart later.
  const engine::RandomGenerator::State random = engine::Random::GetState();
  for (const std::uint32_t word : {random.s0, random.s1, random.s2, random.s3}) hash.AddUInt32(word);
  return hash.Value();
}

}  // namespace game
