/*
 * Checks how a slider turns pointer positions into values and how its value, minimum and maximum
 * stay consistent. The parameterised test sends a press, moves and a release through the
 * EventSystem instead of calling the slider, so finding the element and the drag threshold take
 * part, and it records each value the slider announces. The other test calls the setters directly
 * on a slider without a canvas.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/ReportCapture.h"

namespace engine {
namespace {

struct SliderCase {
  const char* name;
  // The expected values follow min + (x - 100) / 200 * (max - min), held within the range: x 280
  // on -5 to 5 gives -5 + 0.9 * 10 = 4.
  float minValue, maxValue;
  bool interactable;
  float press;               // x of the press; the track runs from x 100 to 300
  // When empty, the pointer is released where it was pressed.
  std::vector<float> moves;  // x of each move
  float valueAfterPress;
  float valueAtEnd;
};
void PrintTo(const SliderCase& c, std::ostream* out) { *out << c.name; }

class SliderPointerTest : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderPointerTest, PutsTheValueUnderThePointer) {
  const SliderCase& c = GetParam();
  Engine engine;
  Canvas& canvas = uitest::MakeCanvas(engine, 400, 800);
  Slider& slider =
      uitest::MakeElement(engine, canvas, "slider", uitest::Box({100, 100}, {200, 40})).AddComponent<Slider>();
  slider.SetRange(c.minValue, c.maxValue);
  slider.SetInteractable(c.interactable);
  const float start = slider.Value();
  std::vector<float> heard;
  // Subscribed after the range is set, so changes made during set-up are not heard.
  slider.onValueChanged.Subscribe([&](float value) { heard.push_back(value); });

  EventSystem& events = engine.GetSystem<EventSystem>();
  events.PointerDown(0, {c.press, 120});
  EXPECT_FLOAT_EQ(slider.Value(), c.valueAfterPress);
  for (const float x : c.moves) events.PointerMove(0, {x, 120});
  // Released at the last position, so the release itself brings no further movement.
  events.PointerUp(0, {c.moves.empty() ? c.press : c.moves.back(), 120});
  EXPECT_FLOAT_EQ(slider.Value(), c.valueAtEnd);
  // The first value heard must be the press's and the last the final one; with no moves, a single
  // report satisfies both.
  if (c.interactable) {
    ASSERT_FALSE(heard.empty());
    EXPECT_FLOAT_EQ(heard.front(), c.valueAfterPress);
    EXPECT_FLOAT_EQ(heard.back(), c.valueAtEnd);
  } else {
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(slider.Value(), start);
  }
}

// The moves to x 400 and -50 leave the track, yet the drag goes on and gives the nearer end.
INSTANTIATE_TEST_SUITE_P(Slider, SliderPointerTest,
                         ::testing::Values(SliderCase{"PressSetsTheValue", 0, 10, true, 150, {}, 2.5f, 2.5f},
                                           // The first move stays within the drag threshold.
                                           SliderCase{
                                               "DragsFollowPastTheThreshold", 0, 10, true, 150, {155, 250}, 2.5f, 7.5f},
                                           SliderCase{"BeyondTheEndsGivesTheEnds", 0, 10, true, 150, {400}, 2.5f, 10},
                                           SliderCase{"BeyondTheStart", 0, 10, true, 150, {400, -50}, 2.5f, 0},
                                           SliderCase{"RangeBelowZero", -5, 5, true, 150, {280}, -2.5f, 4},
                                           SliderCase{"NotInteractable", 0, 10, false, 150, {250}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SliderTest, KeepsTheValueInsideItsRange) {
  Engine engine;
  Slider& slider = engine.CreateObject("slider").AddComponent<Slider>();
  slider.SetValue(0.5f);
  slider.SetValue(3);
  EXPECT_EQ(slider.Value(), 1.0f);
  // Setting the ends one at a time, in either order, gives that range.
  slider.SetMinValue(5);
  // A minimum above the old maximum of 1 pushes the maximum up with it, and the value follows to
  // stay inside.
  EXPECT_EQ(slider.MaxValue(), 5.0f);
  EXPECT_EQ(slider.Value(), 5.0f);
  slider.SetMaxValue(10);
  EXPECT_EQ(slider.MinValue(), 5.0f);
  // The same in the other direction: the minimum drops from 5 to -2 with the maximum, until the
  // next line lowers it to -4.
  slider.SetMaxValue(-2);
  slider.SetMinValue(-4);
  EXPECT_EQ(slider.MinValue(), -4.0f);
  EXPECT_EQ(slider.MaxValue(), -2.0f);
  EXPECT_EQ(slider.Value(), -2.0f);
  try {
    // Unlike the single setters, which move the other end, SetRange refuses a crossed pair.
    slider.SetRange(2, 1);
    FAIL() << "a range with min > max was taken";
  } catch (const InvalidOperationError& error) {
    EXPECT_STREQ(error.what(), "Slider::SetRange(): slider (Slider): 2 to 1 is not a finite range with min <= max");
  }
  EXPECT_THROW(slider.SetValue(NAN), InvalidOperationError);
  EXPECT_THROW(slider.SetMinValue(INFINITY), InvalidOperationError);
  // The refused calls have left the value as it was.
  EXPECT_EQ(slider.Value(), -2.0f);
}

}  // namespace
}  // namespace engine
