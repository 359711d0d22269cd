/*
 * Feeds scripted presses, moves and releases to the EventSystem and compares the handler calls,
 * logged as text by PointerRecorder components, with the expected list. A press picks the topmost
 * element under the point, and the pointer's later drags and its release go to the element that
 * took the press. Most scripts run as table rows on one shared scene. Separate tests cover the
 * onClick event, canvas order, a resized screen, handlers that throw or destroy their element, and
 * frames that must not allocate.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/PointerRecorder.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

using uitest::Box;
using uitest::MakeCanvas;
using uitest::MakeElement;
using uitest::PointerRecorder;

struct Step {
  enum Kind { kDown, kMove, kUp } kind;
  int id;
  glm::vec2 point;
};

Step Down(int id, glm::vec2 p) { return {Step::kDown, id, p}; }
Step Move(int id, glm::vec2 p) { return {Step::kMove, id, p}; }
Step Up(int id, glm::vec2 p) { return {Step::kUp, id, p}; }

// Passes the steps on one by one and runs no frame in between, so whatever a handler logs happened
// inside the pointer call itself.
void Play(EventSystem& events, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.kind == Step::kDown) events.PointerDown(step.id, step.point);
    if (step.kind == Step::kMove) events.PointerMove(step.id, step.point);
    if (step.kind == Step::kUp) events.PointerUp(step.id, step.point);
  }
}

// A 400 x 800 canvas at scale 1 (canvas units are pixels). Every element with a recorder logs to `log`:
//   back      the whole canvas, drawn first
//   left      (50, 50) to (150, 150)       right    (250, 50) to (350, 150)
//   overlap   (100, 100) to (200, 200), a later sibling of left, so on top of it where they meet
//   labelled  (50, 300) to (150, 400), with a child image "label" over it that has no handler of its own
//   blocker   (250, 300) to (350, 400), an image with no handler
//   ghost     (50, 500) to (150, 600), in a group that does not block raycasts
class EventSystemScene {
 public:
  EventSystemScene() {
    Canvas& canvas = MakeCanvas(engine, 400, 800);
    Record(MakeElement(engine, canvas, "back", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}));
    left = &MakeElement(engine, canvas, "left", Box({50, 50}, {100, 100}));
    Record(*left);
    Record(MakeElement(engine, canvas, "right", Box({250, 50}, {100, 100})));
    Record(MakeElement(engine, canvas, "overlap", Box({100, 100}, {100, 100})));
    SceneObject& labelled = MakeElement(engine, canvas, "labelled", Box({50, 300}, {100, 100}));
    Record(labelled);
    // The label covers its parent completely, so a press on "labelled" hits the label first and
    // has to find the handler one level up.
    MakeElement(engine, *labelled.GetComponent<RectTransform>(), "label",
                {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    MakeElement(engine, canvas, "blocker", Box({250, 300}, {100, 100}));
    SceneObject& ghost = MakeElement(engine, canvas, "ghost", Box({50, 500}, {100, 100}));
    Record(ghost);
    ghost.AddComponent<CanvasGroup>().SetBlocksRaycasts(false);
  }

  void Record(SceneObject& object) { object.AddComponent<PointerRecorder>(&log); }

  Engine engine;
  // Initialised from engine, so it has to stay declared after it: members are set up in the order
  // of their declaration.
  EventSystem& events = engine.GetSystem<EventSystem>();
  std::vector<std::string> log;
  SceneObject* left = nullptr;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  // A line reads: element, call, pointer id, current point, then the point of the press.
  std::vector<std::string> calls;
};
void PrintTo(const Sequence& c, std::ostream* out) { *out << c.name; }

class EventSystemSequenceTest : public ::testing::TestWithParam<Sequence> {};

// A new scene for each row keeps the log and the pressed pointers of one script out of the next.
TEST_P(EventSystemSequenceTest, DeliversTheHandlerCallsInOrder) {
  const Sequence& c = GetParam();
  EventSystemScene scene;
  Play(scene.events, c.steps);
  // The whole list is compared, so an extra call fails the row just as a missing one or a wrong
  // order does.
  EXPECT_EQ(scene.log, c.calls);
  EXPECT_FALSE(scene.events.IsPointerDown(0));
  EXPECT_FALSE(scene.events.IsPointerDown(1));
}

// The threshold is measured as a straight distance: (66, 68) is 6 and 8 pixels from (60, 60),
// which makes exactly 10 and no drag, while (70.5, 60) starts one. Once a drag has begun the
// threshold no longer matters: in ReleaseBackOverThePressedElementClicks the move back to (60, 70)
// is 10 pixels from the press and is still delivered. A move to the same point as before is not. A
// click needs the release to be over the pressed element, whether or not there was a drag.
INSTANTIATE_TEST_SUITE_P(
    EventSystem, EventSystemSequenceTest,
    ::testing::Values(
        Sequence{"TapClicks",
                 {Down(0, {60, 60}), Up(0, {60, 60})},
                 {"left down 0 (60,60) from (60,60)", "left up 0 (60,60) from (60,60)",
                  "left click 0 (60,60) from (60,60)"}},
        // Exactly 10 pixels from the press, along an axis or not, is not past the threshold.
        Sequence{"MovesWithinTheThresholdAreNoDrag",
                 {Down(0, {60, 60}), Move(0, {70, 60}), Move(0, {66, 68}), Up(0, {66, 68})},
                 {"left down 0 (60,60) from (60,60)", "left up 0 (66,68) from (60,60)",
                  "left click 0 (66,68) from (60,60)"}},
        Sequence{"DragsPastTheThresholdAndOnlyWhenMoving",
                 {Down(0, {60, 60}), Move(0, {70, 60}), Move(0, {70.5f, 60}), Move(0, {80, 60}), Move(0, {80, 60}),
                  Move(0, {75, 60}), Up(0, {85, 60})},
                 {"left down 0 (60,60) from (60,60)", "left drag 0 (70.5,60) from (60,60)",
                  "left drag 0 (80,60) from (60,60)", "left drag 0 (75,60) from (60,60)",
                  "left up 0 (85,60) from (60,60)", "left click 0 (85,60) from (60,60)"}},
        Sequence{"DragsAndReleaseOutsideStayWithThePressedElementWithoutClick",
                 {Down(0, {60, 60}), Move(0, {300, 60}), Up(0, {300, 60})},
                 {"left down 0 (60,60) from (60,60)", "left drag 0 (300,60) from (60,60)",
                  "left up 0 (300,60) from (60,60)"}},
        Sequence{"ReleaseBackOverThePressedElementClicks",
                 {Down(0, {60, 60}), Move(0, {300, 60}), Move(0, {60, 70}), Up(0, {60, 70})},
                 {"left down 0 (60,60) from (60,60)", "left drag 0 (300,60) from (60,60)",
                  "left drag 0 (60,70) from (60,60)", "left up 0 (60,70) from (60,60)",
                  "left click 0 (60,70) from (60,60)"}},
        Sequence{"ReleaseWithoutMovesOverAnotherElementIsNoClick",
                 {Down(0, {60, 60}), Up(0, {260, 60})},
                 {"left down 0 (60,60) from (60,60)", "left up 0 (260,60) from (60,60)"}},
        Sequence{"TopmostSiblingTakesThePress",
                 {Down(0, {120, 120}), Up(0, {120, 120})},
                 {"overlap down 0 (120,120) from (120,120)", "overlap up 0 (120,120) from (120,120)",
                  "overlap click 0 (120,120) from (120,120)"}},
        Sequence{"ReleaseOverTheElementBelowIsNoClick",
                 {Down(0, {120, 120}), Up(0, {60, 60})},
                 {"overlap down 0 (120,120) from (120,120)", "overlap up 0 (60,60) from (120,120)"}},
        Sequence{"AChildWithoutHandlersPassesThePressToItsParent",
                 {Down(0, {60, 310}), Up(0, {60, 310})},
                 {"labelled down 0 (60,310) from (60,310)", "labelled up 0 (60,310) from (60,310)",
                  "labelled click 0 (60,310) from (60,310)"}},
        Sequence{"APlainImageTakesThePressForNoOne", {Down(0, {260, 310}), Move(0, {300, 310}), Up(0, {260, 310})}, {}},
        Sequence{"AGroupThatDoesNotBlockLetsThePressThrough",
                 {Down(0, {60, 510}), Up(0, {60, 510})},
                 {"back down 0 (60,510) from (60,510)", "back up 0 (60,510) from (60,510)",
                  "back click 0 (60,510) from (60,510)"}},
        Sequence{"TheMouseIsPointerMinusOne",
                 {Down(-1, {260, 60}), Up(-1, {260, 60})},
                 {"right down -1 (260,60) from (260,60)", "right up -1 (260,60) from (260,60)",
                  "right click -1 (260,60) from (260,60)"}},
        Sequence{"TwoTouchesAtOnceKeepTheirOwnElements",
                 {Down(0, {60, 60}), Down(1, {260, 60}), Move(1, {290, 60}), Move(0, {60, 90}), Up(0, {60, 90}),
                  Move(1, {300, 70}), Up(1, {300, 70})},
                 {"left down 0 (60,60) from (60,60)", "right down 1 (260,60) from (260,60)",
                  "right drag 1 (290,60) from (260,60)", "left drag 0 (60,90) from (60,60)",
                  "left up 0 (60,90) from (60,60)", "left click 0 (60,90) from (60,60)",
                  "right drag 1 (300,70) from (260,60)", "right up 1 (300,70) from (260,60)",
                  "right click 1 (300,70) from (260,60)"}},
        Sequence{"TwoTouchesOnOneElement",
                 {Down(0, {60, 60}), Down(1, {140, 60}), Up(0, {300, 60}), Up(1, {140, 60})},
                 {"left down 0 (60,60) from (60,60)", "left down 1 (140,60) from (140,60)",
                  "left up 0 (300,60) from (60,60)", "left up 1 (140,60) from (140,60)",
                  "left click 1 (140,60) from (140,60)"}},
        Sequence{"ASecondPressOfAPointerThatIsDownIsIgnored",
                 {Down(0, {60, 60}), Down(0, {260, 60}), Up(0, {60, 60}), Up(0, {60, 60}), Move(0, {0, 0})},
                 {"left down 0 (60,60) from (60,60)", "left up 0 (60,60) from (60,60)",
                  "left click 0 (60,60) from (60,60)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The game's click sound listens to every click here, ahead of the element's own handlers (which may switch it off).
TEST(EventSystemTest, OnClickHearsEveryClickBeforeTheElementsHandlersAndNothingElse) {
  EventSystemScene scene;
  // Writes to the same log as the recorders, so the expected list also fixes the place of onClick:
  // after "up" and before "click".
  scene.events.onClick.Subscribe([&](SceneObject& element) { scene.log.push_back("onClick " + element.Name()); });
  // Four presses, two clicks. The second is released over "right" and the third lands on the
  // blocker, which has no handler, so neither of them may raise onClick.
  Play(scene.events, {Down(0, {60, 60}), Up(0, {60, 60}), Down(0, {60, 60}), Up(0, {260, 60}), Down(0, {260, 310}),
                      Up(0, {260, 310}), Down(1, {120, 120}), Up(1, {120, 120})});
  EXPECT_EQ(scene.log, (std::vector<std::string>{"left down 0 (60,60) from (60,60)", "left up 0 (60,60) from (60,60)",
                                                 "onClick left", "left click 0 (60,60) from (60,60)",
                                                 "left down 0 (60,60) from (60,60)", "left up 0 (260,60) from (60,60)",
                                                 "overlap down 1 (120,120) from (120,120)",
                                                 "overlap up 1 (120,120) from (120,120)", "onClick overlap",
                                                 "overlap click 1 (120,120) from (120,120)"}));
}

TEST(EventSystemTest, AnElementOnAHigherCanvasIsOnTopAndInactiveOrDisabledOnesAreSkipped) {
  EventSystemScene scene;
  // Same draw order as the scene's canvas but created later, which is enough to put it on top.
  Canvas& popup = MakeCanvas(scene.engine, 400, 800, "popup");
  // Covers (40, 40) to (80, 80), so the press at (60, 60) lies over both the dialog and "left".
  SceneObject& dialog = MakeElement(scene.engine, popup, "dialog", Box({40, 40}, {40, 40}));
  scene.Record(dialog);
  Play(scene.events, {Down(0, {60, 60}), Up(0, {60, 60})});
  // Down, up and click from the dialog alone; nothing is passed on to "left" below it.
  EXPECT_EQ(scene.log.size(), 3u);
  EXPECT_EQ(scene.log[0], "dialog down 0 (60,60) from (60,60)");

  popup.SetDrawOrder(-1);
  scene.log.clear();
  Play(scene.events, {Down(0, {60, 60}), Up(0, {60, 60})});
  EXPECT_EQ(scene.log[0], "left down 0 (60,60) from (60,60)") << "a lower draw order puts the popup below";

  // left's recorder switched off: its image still takes the press, for no one. Its object switched off: the
  // press reaches back below it.
  SceneObject& left = *scene.left;
  // Handlers are looked for on the element that was hit and on its parents, not on the elements
  // drawn beneath it. With the recorder off, "left" still covers "back", so nobody hears the
  // press.
  left.GetComponent<PointerRecorder>()->SetEnabled(false);
  scene.log.clear();
  Play(scene.events, {Down(0, {60, 60}), Up(0, {60, 60})});
  EXPECT_TRUE(scene.log.empty());
  // An inactive object is no longer hit at all. The log needs no clearing here, as it was just
  // found empty.
  left.SetActive(false);
  Play(scene.events, {Down(0, {60, 60}), Up(0, {60, 60})});
  ASSERT_EQ(scene.log.size(), 3u);
  EXPECT_EQ(scene.log[0], "back down 0 (60,60) from (60,60)");
}

TEST(EventSystemTest, APressFindsTheLayoutForTheScreenAsItIsNow) {
  Engine engine;
  std::vector<std::string> log;
  Canvas& canvas = MakeCanvas(engine, 400, 800);
  // Tied to the top-right corner: on the 400 x 800 screen it covers (350, 750) to (400, 800).
  MakeElement(engine, canvas, "corner", {{1, 1}, {1, 1}, {1, 1}, {50, 50}, {0, 0}}).AddComponent<PointerRecorder>(&log);
  EventSystem& events = engine.GetSystem<EventSystem>();
  // The window turns to landscape between two frames: the corner moves before the next press reaches it.
  engine.GetSystem<Screen>().SetSize(800, 400);
  // No frame runs after SetSize, so the press itself has to bring the layout up to date. The
  // canvas now has scale 2, and the corner covers (700, 300) to (800, 400). The first tap is at
  // the old place and hits nothing; the second is at the new one.
  Play(events, {Down(0, {390, 790}), Up(0, {390, 790}), Down(0, {790, 390}), Up(0, {790, 390})});
  EXPECT_EQ(log,
            (std::vector<std::string>{"corner down 0 (790,390) from (790,390)", "corner up 0 (790,390) from (790,390)",
                                      "corner click 0 (790,390) from (790,390)"}));
}

// Throws from every call; placed before a recorder on the same element.
class ThrowingHandler : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  // The message comes back in the captured report, behind the object's name and the component's
  // type.
  void OnPointerDown(const PointerEventData&) override { throw std::runtime_error("down broke"); }
  void OnPointerUp(const PointerEventData&) override { throw std::runtime_error("up broke"); }
};

// Destroys its element at the first drag.
class DestroyingHandler : public Component, public DragHandler {
 public:
  // This component belongs to the object it destroys, so nothing here uses a member after the
  // call.
  void OnDrag(const PointerEventData&) override { GetEngine().DestroyImmediate(GetSceneObject()); }
};

TEST(EventSystemTest, AFailingHandlerIsReportedAndADestroyedElementHearsNoMore) {
  Engine engine;
  testsupport::ReportCapture reports;
  std::vector<std::string> log;
  Canvas& canvas = MakeCanvas(engine, 400, 800);
  SceneObject& faulty = MakeElement(engine, canvas, "faulty", Box({0, 0}, {100, 100}));
  // Added before the recorder so that it is called first: the recorder's lines then prove that the
  // exception did not stop the calls to the handlers after it.
  faulty.AddComponent<ThrowingHandler>();
  faulty.AddComponent<PointerRecorder>(&log);
  SceneObject& doomed = MakeElement(engine, canvas, "doomed", Box({200, 0}, {100, 100}));
  doomed.AddComponent<DestroyingHandler>();
  doomed.AddComponent<PointerRecorder>(&log);
  EventSystem& events = engine.GetSystem<EventSystem>();

  Play(events, {Down(0, {10, 10}), Up(0, {10, 10})});
  // All three calls reach the recorder. There are just two reports, because ThrowingHandler does
  // not handle clicks.
  EXPECT_EQ(log, (std::vector<std::string>{"faulty down 0 (10,10) from (10,10)", "faulty up 0 (10,10) from (10,10)",
                                           "faulty click 0 (10,10) from (10,10)"}));
  EXPECT_EQ(reports.lines,
            (std::vector<std::string>{"faulty (ThrowingHandler): down broke", "faulty (ThrowingHandler): up broke"}));

  log.clear();
  // The first move is 40 pixels from the press and starts the drag. DestroyingHandler comes before
  // the recorder and takes the element away, so the recorder does not even hear that drag. The
  // second move and the release have no one left to go to, but the release must still free pointer
  // 1.
  Play(events, {Down(1, {210, 10}), Move(1, {250, 10}), Move(1, {260, 10}), Up(1, {260, 10})});
  EXPECT_EQ(log, (std::vector<std::string>{"doomed down 1 (210,10) from (210,10)"}));
  EXPECT_FALSE(events.IsPointerDown(1));
}

TEST(EventSystemTest, AFrameWithADragInProgressAllocatesNothing) {
  Engine engine;
  Canvas& canvas = MakeCanvas(engine, 400, 800);
  SceneObject& surface = MakeElement(engine, canvas, "surface", Box({0, 0}, {400, 400}));
  // Created without a log, it is used only for its count of calls; adding lines of text to a log
  // would allocate inside the measured part.
  PointerRecorder& recorder = surface.AddComponent<PointerRecorder>();
  SceneObject& track = MakeElement(engine, canvas, "slider", Box({0, 500}, {400, 50}));
  Slider& slider = track.AddComponent<Slider>();
  float heard = 0;
  slider.onValueChanged.Subscribe([&](float value) { heard = value; });
  EventSystem& events = engine.GetSystem<EventSystem>();
  engine.RunFrame(1.0 / 60);

  // Both pointers are pressed, dragged past the threshold and followed by a frame before counting
  // begins. Allocations made when a drag starts are therefore not counted, only those of a drag
  // that is already going on.
  events.PointerDown(0, {10, 10});
  events.PointerDown(1, {10, 510});
  events.PointerMove(0, {40, 10});
  events.PointerMove(1, {40, 510});
  engine.RunFrame(1.0 / 60);
  {
    testsupport::AllocationScope scope;
    for (int i = 0; i < 20; ++i) {
      engine.RunFrame(1.0 / 60);
      events.PointerMove(0, {50.0f + static_cast<float>(i), 10});
      // Ten pixels a pass, so the slider gets a new value each time and its onValueChanged path is
      // measured too.
      events.PointerMove(1, {50.0f + static_cast<float>(i) * 10, 510});
    }
    EXPECT_EQ(scope.Count(), 0u);
  }
  // One press, one move before the scope and 20 inside it. Each move goes to a new point, so none
  // is left out.
  EXPECT_EQ(recorder.calls, 1 + 21);
  // The last move is at x = 50 + 19 * 10 = 240 on a track 400 wide that starts at 0, which gives
  // 0.6.
  EXPECT_FLOAT_EQ(heard, 240.0f / 400.0f);
}

}  // namespace
}  // namespace engine
