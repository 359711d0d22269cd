/*
 * Plays a press, a move and a release through the EventSystem over a button and a toggle, then
 * compares the clicks and flips that come out with the row's numbers. A row sets the CanvasGroup
 * above both widgets, the widgets' own interactable flag and the path of the pointer. A recorder
 * behind the panel logs the calls that get past the widgets. A separate test sets a Toggle from
 * code, with no pointer involved.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/PointerRecorder.h"
#include "tests/engine/ui/UiScene.h"

namespace engine {
namespace {

using uitest::Box;
using uitest::MakeElement;

struct ClickCase {
  const char* name;
  // The last two flags have an effect only while groupEnabled is true.
  bool groupEnabled, groupInteractable, groupBlocks;
  bool widgetsInteractable;
  // Offsets from the widget's centre: press, a move, release.
  glm::vec2 press, move, release;
  int clicks;           // the button's clicks and the toggle's flips
  int backgroundCalls;  // heard by the panel behind both
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClickCase. It makes a failure show the row's name instead of its raw bytes.
void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class ClickWidgetTest : public ::testing::TestWithParam<ClickCase> {};

// A button and a toggle, 100 x 100 each, inside a panel with a group, over a background that records.
TEST_P(ClickWidgetTest, ReactsToAReleaseOverTheWidgetWhileInteractable) {
  const ClickCase& c = GetParam();
  Engine engine;
  Canvas& canvas = uitest::MakeCanvas(engine, 400, 800);
  std::vector<std::string> log;
  MakeElement(engine, canvas, "back", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
      .AddComponent<uitest::PointerRecorder>(&log);
  SceneObject& panel = MakeElement(engine, canvas, "panel", Box({0, 0}, {400, 400}), false);
  CanvasGroup& group = panel.AddComponent<CanvasGroup>();
  group.SetEnabled(c.groupEnabled);
  group.SetInteractable(c.groupInteractable);
  group.SetBlocksRaycasts(c.groupBlocks);
  RectTransform& panelRect = *panel.GetComponent<RectTransform>();
  Button& button = MakeElement(engine, panelRect, "button", Box({50, 50}, {100, 100})).AddComponent<Button>();
  Toggle& toggle = MakeElement(engine, panelRect, "toggle", Box({250, 50}, {100, 100})).AddComponent<Toggle>();
  button.SetInteractable(c.widgetsInteractable);
  toggle.SetInteractable(c.widgetsInteractable);
  int clicks = 0;
  button.onClick.Subscribe([&] { ++clicks; });
  std::vector<bool> flips;
  toggle.onValueChanged.Subscribe([&](bool on) { flips.push_back(on); });

  EventSystem& events = engine.GetSystem<EventSystem>();
  // Both widgets reach 50 units from their centre. For the button at (100, 100), a release offset
  // of (0, 80) ends at y 180, past the edge at 150, while (10, 10) ends at (110, 110), still
  // inside.
  for (const glm::vec2 centre : {glm::vec2(100, 100), glm::vec2(300, 100)}) {
    events.PointerDown(0, centre + c.press);
    events.PointerMove(0, centre + c.move);
    events.PointerUp(0, centre + c.release);
  }
  EXPECT_EQ(clicks, c.clicks);
  // The toggle starts off, so one click gives the single flip {true} and no click gives an empty
  // list.
  EXPECT_EQ(flips, std::vector<bool>(static_cast<std::size_t>(c.clicks), true));
  EXPECT_EQ(toggle.IsOn(), c.clicks == 1);
  // In DraggedAwayAndBack the pointer passes over the background at y 300, yet the count stays 0:
  // moves belong to the widget that took the press.
  EXPECT_EQ(static_cast<int>(log.size()), c.backgroundCalls) << ::testing::PrintToString(log);
}

INSTANTIATE_TEST_SUITE_P(
    Widget, ClickWidgetTest,
    ::testing::Values(ClickCase{"Tap", true, true, true, true, {0, 0}, {0, 0}, {0, 0}, 1, 0},
                      ClickCase{"ReleasedOutside", true, true, true, true, {0, 0}, {0, 80}, {0, 80}, 0, 0},
                      ClickCase{"DraggedAwayAndBack", true, true, true, true, {0, 0}, {0, 200}, {10, 10}, 1, 0},
                      // A widget that does not react still takes the press: the background hears nothing.
                      ClickCase{"WidgetNotInteractable", true, true, true, false, {0, 0}, {0, 0}, {0, 0}, 0, 0},
                      ClickCase{"GroupNotInteractable", true, false, true, true, {0, 0}, {0, 0}, {0, 0}, 0, 0},
                      ClickCase{
                          "SwitchedOffGroupCountsForNothing", false, false, false, true, {0, 0}, {0, 0}, {0, 0}, 1, 0},
                      // Down, up and click for each of the two taps.
                      ClickCase{"GroupLetsPressesThrough", true, true, false, true, {0, 0}, {0, 0}, {0, 0}, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToggleTest, TellsOnlyOfChangesMadeWithNotification) {
  Engine engine;
  Toggle& toggle = engine.CreateObject("toggle").AddComponent<Toggle>();
  std::vector<bool> heard;
  toggle.onValueChanged.Subscribe([&](bool on) { heard.push_back(on); });
  toggle.SetIsOn(true);
  toggle.SetIsOn(true);
  // The quiet call changes the state without telling anyone. That is why the next SetIsOn(true) is
  // a real change and is heard, while the repeated one above was not.
  toggle.SetIsOnQuietly(false);
  toggle.SetIsOn(true);
  EXPECT_EQ(heard, (std::vector<bool>{true, true}));
  EXPECT_TRUE(toggle.IsOn());
}

}  // namespace
}  // namespace engine
