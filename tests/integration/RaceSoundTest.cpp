#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "engine/platform/AudioService.h"
#include "engine/platform/RecordingAudioService.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/Inventory.h"
#include "game/data/Persistence.h"
#include "game/race/Autopilot.h"
#include "game/race/GameplayManager.h"
#include "game/race/HeadlessGame.h"
#include "game/race/RaceRunner.h"
#include "game/race/RegisterGameTypes.h"
#include "game/racers/BotCharacter.h"
#include "game/racers/HumanCharacter.h"
#include "game/ui/BoolValue.h"
#include "game/ui/MainScreen.h"
#include "game/ui/SoundManager.h"
#include "game/ui/UIConfigurator.h"
#include "game/ui/UIManager.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ReportCapture.h"

// The shipped game heard through a recording audio service: races run as a player runs them (RaceRunner taps the
// buttons), and the sound switch tapped on the main screen.
namespace game {
namespace {

class RaceSoundTest : public testing::Test {
 protected:
  RaceSoundTest() {
    Inventory::ClearAll();
    RegisterGameTypes(registry);
    engine::AudioService::Install(&audio);
  }
  ~RaceSoundTest() override {
    Inventory::ClearAll();
    engine::AudioService::Install(nullptr);
    engine::AudioService::Current().SetEnabled(true);
  }

  std::vector<std::string> Heard() const {
    std::vector<std::string> heard;
    for (const auto& cue : audio.Cues()) heard.push_back(audio.Describe(cue));
    return heard;
  }
  static void Tap(HeadlessGame& game, const engine::Component& element) {
    const std::array<glm::vec3, 4> corners = element.GetComponent<engine::RectTransform>()->WorldCorners();
    const glm::vec2 at = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
    engine::EventSystem& events = game.Engine().GetSystem<engine::EventSystem>();
    ASSERT_EQ(events.PressTargetAt(at), &element.GetSceneObject());
    events.PointerDown(0, at);
    events.PointerUp(0, at);
  }

  testsupport::ReportCapture reports;
  engine::RecordingAudioService audio;
  datatest::ScratchFolder folder;
  engine::TypeRegistry registry;
  engine::AssetDatabase assets{JETSTACK_SOURCE_ASSETS, registry};
  engine::PreferenceStore store{folder.Path() / "prefs.json"};
};

struct RaceCase {
  const char* label;
  bool autopilot;
  std::int32_t level;
  RaceOutcome outcome;
  const char* ending;  // the effect that ends the race
};

class RaceCuesTest : public RaceSoundTest, public testing::WithParamInterface<RaceCase> {};

// The music from the first frame; a click and the start; a pickup for every can the player takes; the jetpack
// loop on and off in pairs; the win or the loss, then the continue button's click.
TEST_P(RaceCuesTest, HearsTheRaceInOrder) {
  HeadlessGame game(assets, store, GetParam().level);
  RaceRunner::Settings settings;
  settings.autopilot = GetParam().autopilot;
  RaceRunner runner(game.Engine(), settings);
  const RaceResult result = runner.RunRace();
  ASSERT_EQ(result.outcome, GetParam().outcome);

  const std::vector<std::string> heard = Heard();
  ASSERT_GE(heard.size(), 5u);
  EXPECT_EQ(heard[0], "music+ music");
  EXPECT_EQ(heard[1], "effect click") << "the start button";
  EXPECT_EQ(heard[2], "effect start");
  const auto ending = std::find(heard.begin(), heard.end(), GetParam().ending);
  ASSERT_NE(ending, heard.end()) << GetParam().ending;
  EXPECT_EQ(heard.back(), "effect click") << "the continue button";
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "effect pickup"), result.fuelPicked);
  EXPECT_EQ(
      std::count(heard.begin(), heard.end(), "effect win") + std::count(heard.begin(), heard.end(), "effect lose"), 1);
  // The loop starts and stops in turns, every stop after its start, all of it inside the race.
  bool on = false;
  int flights = 0;
  for (auto at = heard.begin() + 3; at != heard.end(); ++at) {
    if (*at == "loop+ jetpack") {
      EXPECT_FALSE(on);
      EXPECT_LT(at, ending) << "no flight starts after the end";
      on = true;
      ++flights;
    } else if (*at == "loop- jetpack") {
      EXPECT_TRUE(on);
      on = false;
    }
    EXPECT_NE(*at, "effect start") << "one start";
  }
  EXPECT_FALSE(on) << "the loop is off after the race";
  if (GetParam().autopilot) {
    EXPECT_GT(flights, 0) << "the autopilot flies the gaps";
  }
  EXPECT_TRUE(audio.SoundingLoops().empty());
  EXPECT_EQ(audio.SoundingMusic(), static_cast<int>(GameSounds::Id::Music));
  EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, RaceCuesTest,
                         testing::Values(RaceCase{"autopilot", true, 0, RaceOutcome::Won, "effect win"},
                                         RaceCase{"no_input", false, 1, RaceOutcome::Lost, "effect lose"}),
                         [](const testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.label); });

// Frame by frame: the loop sounds exactly while the player's racer flies in the race, whatever the computer racers
// do; the music is quieter while the race runs.
TEST_F(RaceSoundTest, TheJetpackLoopFollowsThePlayersFlightAloneAndTheMusicDucksDuringTheRace) {
  HeadlessGame game(assets, store, 0);
  GameplayManager& manager = game.Gameplay();
  const HumanCharacter& player = *manager.player;
  std::vector<BotCharacter*> bots;
  manager.CurrentLevelSegmentObject()->GetComponentsInChildren<BotCharacter>(bots);
  ASSERT_FALSE(bots.empty());
  EXPECT_FLOAT_EQ(audio.VoicedMusicVolume(), SoundManager::Instance()->menuMusicVolume);
  UIManager::Instance()->mainScreen->OnStartButtonClicked();
  Autopilot autopilot(manager);
  autopilot.Begin();
  int playerFlying = 0, botsAloneFlying = 0, mismatches = 0;
  float raceVolume = -1.0f;  // a second into the race
  for (int frame = 0; frame < 3000 && manager.Running(); ++frame) {
    autopilot.Step();
    game.Engine().RunFrame(game.Engine().FixedDeltaTime());
    const bool flying = manager.Running() && player.IsFlying();
    const bool botFlying =
        std::any_of(bots.begin(), bots.end(), [](const BotCharacter* bot) { return bot->IsFlying(); });
    playerFlying += flying;
    botsAloneFlying += botFlying && !flying;
    mismatches += (audio.SoundingLoops() == std::vector<engine::AudioService::SoundId>{0}) != flying;
    if (frame == 60) raceVolume = audio.VoicedMusicVolume();
  }
  EXPECT_FALSE(manager.Running());
  EXPECT_GT(playerFlying, 0);
  EXPECT_GT(botsAloneFlying, 0) << "computer racers flew while the player did not";
  EXPECT_EQ(mismatches, 0);
  EXPECT_FLOAT_EQ(raceVolume, SoundManager::Instance()->raceMusicVolume) << "quieter in the race";
}

// The switch silences the music at once, keeps the race silent, is kept in the preference store apart from the
// saved record, and holds in the next game.
TEST_F(RaceSoundTest, TheSoundSwitchSilencesEverythingAtOnceAndSurvivesARestart) {
  {
    HeadlessGame game(assets, store, 0);
    const engine::Toggle& toggle = *UIManager::Instance()->mainScreen->soundToggle;
    ASSERT_TRUE(toggle.IsOn());
    ASSERT_EQ(audio.SoundingMusic(), static_cast<int>(GameSounds::Id::Music));
    Tap(game, toggle);
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_FALSE(SoundManager::Enabled());
    EXPECT_TRUE(audio.Silent()) << "at once, before another frame";
    EXPECT_EQ(store.GetInt(SoundManager::PreferenceKey, -1), 0);
    audio.Clear();
    RaceRunner::Settings settings;
    settings.autopilot = true;
    RaceRunner(game.Engine(), settings).RunRace();
    EXPECT_TRUE(audio.Cues().empty()) << audio.Describe(audio.Cues().front());
    EXPECT_EQ(store.GetString(Persistence::PreferenceKey),
              R"({"currentLevel":1,"vibrate":true,"inventoryIds":[],"inventoryAmounts":[]})")
        << "the saved record stays as it was";
  }
  engine::AudioService::Current().SetEnabled(true);  // as a fresh run starts
  store.Save();
  engine::PreferenceStore reopened(folder.Path() / "prefs.json");
  HeadlessGame game(assets, reopened, 0);
  const engine::Toggle& toggle = *UIManager::Instance()->mainScreen->soundToggle;
  EXPECT_FALSE(SoundManager::Enabled());
  EXPECT_FALSE(toggle.IsOn());
  EXPECT_TRUE(audio.Silent());
  audio.Clear();
  Tap(game, toggle);
  EXPECT_TRUE(SoundManager::Enabled());
  EXPECT_EQ(audio.SoundingMusic(), static_cast<int>(GameSounds::Id::Music)) << "the music comes back";
  EXPECT_EQ(reopened.GetInt(SoundManager::PreferenceKey, -1), 1);
}

// Buttons and switches click wherever they are, made with the scene or later (the parameter panel's rows); a tap
// on what is not one clicks nothing.
TEST_F(RaceSoundTest, EveryButtonAndSwitchClicksAndNothingElseDoes) {
  HeadlessGame game(assets, store, 0);
  UIConfigurator& panel = *UIConfigurator::Instance();
  game.Engine().RunFrame(game.Engine().FixedDeltaTime());
  const auto clicks = [&] {
    return std::count_if(audio.Cues().begin(), audio.Cues().end(),
                         [&](const auto& cue) { return audio.Describe(cue) == "effect click"; });
  };
  Tap(game, *UIManager::Instance()->mainScreen->vibrationToggle);
  Tap(game, *UIManager::Instance()->mainScreen->vibrationToggle);
  EXPECT_EQ(clicks(), 2);
  Tap(game, *panel.openButton);
  EXPECT_EQ(clicks(), 3);
  const engine::Toggle* rowToggle = nullptr;
  for (engine::Transform* row : panel.propertiesContainer->GetTransform().Children()) {
    if (const BoolValue* value = row->GetSceneObject().GetComponent<BoolValue>()) rowToggle = value->inputField.Get();
  }
  ASSERT_NE(rowToggle, nullptr) << "a switch row of the panel";
  Tap(game, *rowToggle);
  Tap(game, *rowToggle);
  EXPECT_EQ(clicks(), 5);
  Tap(game, *panel.closeButton);
  EXPECT_EQ(clicks(), 6);
  // The level text on the main screen takes presses for no one.
  const std::array<glm::vec3, 4> corners =
      UIManager::Instance()->mainScreen->levelText->GetComponent<engine::RectTransform>()->WorldCorners();
  const glm::vec2 text = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
  game.Engine().GetSystem<engine::EventSystem>().PointerDown(0, text);
  game.Engine().GetSystem<engine::EventSystem>().PointerUp(0, text);
  EXPECT_EQ(clicks(), 6);
  EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
}

}  // namespace
}  // namespace game
