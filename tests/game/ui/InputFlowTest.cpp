/*
 * Feeds presses, moves and releases to the event system and checks what arrives at the far end:
 * the calls the gameplay manager gets, written down as strings in order. The touches land on a
 * full-screen input surface, whose handler works in a drag mode, with plain pointer calls, or in a
 * joystick mode, with axis and button calls. Joystick and handler share one axis slot, so a test
 * can read the same value from either side. The handler is switched on after its fields are set
 * and gets one frame before the first touch.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "game/race/GameplayManager.h"
#include "game/ui/BoolSlot.h"
#include "game/ui/InputHandler.h"
#include "game/ui/UIJoystick.h"
#include "game/ui/VectorSlot.h"

namespace game {
namespace {

// Writes down every input call it gets, and nothing else: no first-frame step, no race.
class RecordingManager : public GameplayManager {
 public:
  std::vector<std::string> calls;

  void OnPointerDown(const engine::PointerEventData& e) override { calls.push_back(Note("down", e)); }
  void OnDrag(const engine::PointerEventData& e) override { calls.push_back(Note("drag", e)); }
  void OnPointerUp(const engine::PointerEventData& e) override { calls.push_back(Note("up", e)); }
  void OnJoystickChanged(const glm::vec2& v) override { calls.push_back(fmt::format("axis {} {}", v.x, v.y)); }
  void OnJoystickButton(bool pressed, const glm::vec2& v) override {
    calls.push_back(fmt::format("button {} {} {}", pressed, v.x, v.y));
  }

 protected:
  void OnFirstFrame() override {}

 private:
  // Puts the pointer's id, its present position and the position of its press into one line, so
  // that a wrong press position shows up in the comparison as well as a wrong call.
  static std::string Note(const char* call, const engine::PointerEventData& e) {
    return fmt::format("{} #{} at {} {} from {} {}", call, e.pointerId, e.position.x, e.position.y, e.pressPosition.x,
                       e.pressPosition.y);
  }
};

// Anchors at opposite corners of the parent with no size offset make the rectangle exactly as
// large as the parent, whatever the parent's size.
engine::RectTransform& Stretch(engine::SceneObject& object) {
  auto& rect = object.AddComponent<engine::RectTransform>();
  rect.SetAnchors({0, 0}, {1, 1});
  rect.SetSizeOffset({0, 0});
  return rect;
}

// The game scene's input part on a 1080 x 1920 screen (one canvas unit a pixel): the invisible input surface over
// the whole screen and the joystick (radius 100, dynamic) resting at (540, 400).
class InputFlowTest : public testing::Test {
 protected:
  InputFlowTest() {
    engine::SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>();
    manager = &engine.CreateObject("Gameplay").AddComponent<RecordingManager>();

    engine::SceneObject& surface = engine.CreateObject("Input", &canvas.GetTransform());
    // Kept inactive while its components are added and wired, so the handler first becomes active
    // with its joystick and axis slot in place.
    surface.SetActive(false);
    Stretch(surface);
    surface.AddComponent<engine::Image>().SetColor({0, 0, 0, 0});
    input = &surface.AddComponent<InputHandler>();

    engine::SceneObject& stick = engine.CreateObject("Joystick", &canvas.GetTransform());
    // Stays inactive after setup: the widget's own active flag is the input mode, so the fixture
    // starts in drag mode until a test calls SetUseJoystick.
    stick.SetActive(false);
    auto& rect = stick.AddComponent<engine::RectTransform>();
    // Both anchors sit at the middle of the bottom edge: 0.5 * 1080 = 540 across and 0 up, and the
    // offset of 400 below gives the resting place (540, 400).
    rect.SetAnchors({0.5f, 0}, {0.5f, 0});
    rect.SetSize({300, 300});
    rect.SetAnchorOffset({0, 400});
    engine::SceneObject& base = engine.CreateObject("Base", &stick.GetTransform());
    engine::SceneObject& knob = engine.CreateObject("Knob", &stick.GetTransform());
    joystick = &stick.AddComponent<UIJoystick>();
    joystick->background = &base.AddComponent<engine::RectTransform>();
    joystick->handle = &knob.AddComponent<engine::RectTransform>();
    joystick->radius = 100;
    joystick->dynamic = true;
    // The joystick writes this slot and the handler reads the same one through joystickAxis, so
    // both must point at one object for JoystickAxes to follow the stick.
    joystick->axis = &axis;
    // Reads true while a finger holds the joystick and false again after the release.
    joystick->releaseButton = &held;

    input->joystick = joystick;
    input->joystickAxis = &axis;
    surface.SetActive(true);
    engine.RunFrame(engine.FixedDeltaTime());  // the handler takes the joystick's resting place
  }

  engine::EventSystem& Events() { return engine.GetSystem<engine::EventSystem>(); }
  glm::vec3 StickPosition() const { return joystick->GetTransform().Position(); }

  engine::Engine engine;
  VectorSlot axis;
  BoolSlot held;
  RecordingManager* manager = nullptr;
  InputHandler* input = nullptr;
  UIJoystick* joystick = nullptr;
};

// One pointer event: what happens, the finger it belongs to and where on the screen, in pixels.
struct Touch {
  enum Kind { Down, Move, Up } kind;
  int id;
  glm::vec2 at;
};

// A sequence of touches played in one input mode, and the whole log it must leave; an extra call
// fails the case just as a lost one does.
struct FlowCase {
  const char* name;
  bool joystickMode;
  std::vector<Touch> touches;
  std::vector<std::string> calls;
};

class InputFlowCaseTest : public InputFlowTest, public testing::WithParamInterface<FlowCase> {};

TEST_P(InputFlowCaseTest, TheGameplayManagerGetsExactlyTheseCalls) {
  const FlowCase& c = GetParam();
  input->SetUseJoystick(c.joystickMode);
  // No frame runs between the touches, so each call must reach the manager while the event is
  // being delivered, not on a later update.
  for (const Touch& touch : c.touches) {
    if (touch.kind == Touch::Down) Events().PointerDown(touch.id, touch.at);
    if (touch.kind == Touch::Move) Events().PointerMove(touch.id, touch.at);
    if (touch.kind == Touch::Up) Events().PointerUp(touch.id, touch.at);
  }
  EXPECT_EQ(manager->calls, c.calls);
  // These checks hold for each case because each sequence ends with its fingers lifted.
  EXPECT_FALSE(input->IsPointerDown());
  EXPECT_FALSE(input->IsDragging());
  EXPECT_EQ(input->JoystickAxes(), glm::vec2(0, 0));
  EXPECT_EQ(StickPosition(), glm::vec3(540, 400, 0)) << "back at rest after the release";
  EXPECT_FALSE(held.Value());
}

// In drag mode a move of 8 pixels is too short to count, while one of 60 starts a drag; once
// dragging, the release first sends a drag at its own position and then the up call. In joystick
// mode the axis is the distance from the press divided by the radius: 50 / 100 gives 0.5, and 200
// pixels down is cut to length 1, giving (0, -1). The release reports the button with the last
// axis still in it, and only then the axis at zero.
INSTANTIATE_TEST_SUITE_P(
    Sequences, InputFlowCaseTest,
    testing::Values(FlowCase{"drag_press_and_release",
                             false,
                             {{Touch::Down, 0, {540, 640}}, {Touch::Up, 0, {540, 640}}},
                             {"down #0 at 540 640 from 540 640", "up #0 at 540 640 from 540 640"}},
                    FlowCase{"drag_moves_within_the_threshold_are_no_drags",
                             false,
                             {{Touch::Down, 0, {540, 640}}, {Touch::Move, 0, {548, 640}}, {Touch::Up, 0, {548, 640}}},
                             {"down #0 at 540 640 from 540 640", "up #0 at 548 640 from 540 640"}},
                    FlowCase{"drag_release_repeats_the_last_drag",
                             false,
                             {{Touch::Down, 0, {540, 640}},
                              {Touch::Move, 0, {600, 640}},
                              {Touch::Move, 0, {700, 650}},
                              {Touch::Up, 0, {710, 650}}},
                             {"down #0 at 540 640 from 540 640", "drag #0 at 600 640 from 540 640",
                              "drag #0 at 700 650 from 540 640", "drag #0 at 710 650 from 540 640",
                              "up #0 at 710 650 from 540 640"}},
                    FlowCase{"joystick_press_move_release",
                             true,
                             {{Touch::Down, 0, {300, 500}}, {Touch::Move, 0, {350, 500}}, {Touch::Up, 0, {350, 500}}},
                             {"button true 0 0", "axis 0.5 0", "button false 0.5 0", "axis 0 0"}},
                    FlowCase{"joystick_beyond_the_radius_gives_the_unit_vector",
                             true,
                             {{Touch::Down, 0, {300, 500}}, {Touch::Move, 0, {300, 300}}, {Touch::Up, 0, {300, 300}}},
                             {"button true 0 0", "axis 0 -1", "button false 0 -1", "axis 0 0"}},
                    FlowCase{"joystick_a_second_finger_is_ignored",
                             true,
                             {{Touch::Down, 0, {300, 500}},
                              {Touch::Down, 1, {800, 1500}},
                              {Touch::Move, 1, {900, 1500}},
                              {Touch::Up, 1, {900, 1500}},
                              {Touch::Move, 0, {300, 550}},
                              {Touch::Up, 0, {300, 550}}},
                             {"button true 0 0", "axis 0 0.5", "button false 0 0.5", "axis 0 0"}}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST_F(InputFlowTest, ASecondFingerNeitherMovesNorReleasesTheHeldJoystick) {
  input->SetUseJoystick(true);
  // The joystick is dynamic, so its centre moves from the resting place to the press, and the axis
  // starts at zero wherever the finger lands.
  Events().PointerDown(0, {300, 500});
  EXPECT_EQ(StickPosition(), glm::vec3(300, 500, 0)) << "jumps to the first finger";
  Events().PointerDown(1, {800, 1500});
  Events().PointerMove(1, {900, 1500});
  EXPECT_EQ(StickPosition(), glm::vec3(300, 500, 0));
  EXPECT_EQ(axis.Value(), glm::vec2(0, 0));
  Events().PointerUp(1, {900, 1500});
  EXPECT_TRUE(joystick->Touching()) << "the second finger's release lets nothing go";
  EXPECT_TRUE(held.Value());
  EXPECT_EQ(StickPosition(), glm::vec3(300, 500, 0));

  // The first finger still steers after the second one came and went: 80 pixels right of the
  // centre at 300, over the radius 100, is 0.8.
  Events().PointerMove(0, {380, 500});
  EXPECT_EQ(input->JoystickAxes(), glm::vec2(0.8f, 0));
  EXPECT_EQ(joystick->handle->GetTransform().Position(), glm::vec3(380, 500, 0)) << "the knob under the finger";
  Events().PointerUp(0, {380, 500});
  EXPECT_FALSE(joystick->Touching());
  EXPECT_EQ(StickPosition(), glm::vec3(540, 400, 0));
}

TEST_F(InputFlowTest, FloatingDragsTheCentreBehindTheFingerAtTheRadius) {
  joystick->floating = true;
  input->SetUseJoystick(true);
  Events().PointerDown(0, {300, 500});
  // The finger is 300 pixels from the centre, 200 beyond the radius. The axis stops at 1, and the
  // centre moves those 200 pixels along, from 300 to 500.
  Events().PointerMove(0, {600, 500});
  EXPECT_EQ(axis.Value(), glm::vec2(1, 0));
  EXPECT_EQ(joystick->handle->GetTransform().Position(), glm::vec3(600, 500, 0)) << "knob under the finger";
  EXPECT_EQ(joystick->background->GetTransform().Position(), glm::vec3(500, 500, 0)) << "base R behind it";
  Events().PointerUp(0, {600, 500});
}

// The fraction is taken of the screen's width: 0.1 * 1080 = 108, where the height would give 192.
// The near-equal check is needed because 0.1f is not exact in binary.
TEST_F(InputFlowTest, TheRadiusAsAScreenFraction) {
  joystick->radiusIsScreenPercent = true;
  joystick->radius = 0.1f;
  EXPECT_FLOAT_EQ(joystick->Radius(), 108.0f);
}

}  // namespace
}  // namespace game
