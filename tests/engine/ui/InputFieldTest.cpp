/*
 * Drives two InputFields through the EventSystem: taps move the focus, and typed text, deletions
 * and Submit go to the focused field. The fields' change and end events share one log with a
 * recorder on the background, so the tests can check the order between them. A table of typed
 * pieces covers what a field keeps: a single line of valid UTF-8 within a limit counted in
 * characters. The last test applies the same rules to text set from code.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "tests/engine/ui/PointerRecorder.h"
#include "tests/engine/ui/UiScene.h"

namespace engine {
namespace {

// Two fields side by side over a background that records, on a 400 x 800 canvas.
class InputFieldScene {
 public:
  InputFieldScene() {
    Canvas& canvas = uitest::MakeCanvas(engine, 400, 800);
    uitest::MakeElement(engine, canvas, "back", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
        .AddComponent<uitest::PointerRecorder>(&log);
    name = &uitest::MakeElement(engine, canvas, "name", uitest::Box({0, 0}, {200, 50})).AddComponent<InputField>();
    city = &uitest::MakeElement(engine, canvas, "city", uitest::Box({200, 0}, {200, 50})).AddComponent<InputField>();
    for (InputField* field : {name, city}) {
      // field is captured by value, because the loop variable is gone by the time the event fires.
      // The captured this ties the handlers to this scene object, whose address must not change.
      field->onValueChanged.Subscribe([this, field](const std::string& text) {
        log.push_back(field->GetSceneObject().Name() + " changed " + text);
      });
      field->onEditEnded.Subscribe(
          [this, field](const std::string& text) { log.push_back(field->GetSceneObject().Name() + " ended " + text); });
    }
  }

  void Tap(glm::vec2 point) {
    events.PointerDown(0, point);
    events.PointerUp(0, point);
  }

  Engine engine;
  // Taken from engine, so it has to be declared after it.
  EventSystem& events = engine.GetSystem<EventSystem>();
  std::vector<std::string> log;
  InputField* name = nullptr;
  InputField* city = nullptr;
};

TEST(InputFieldTest, ATapFocusesAndTypingGoesToTheFocusedFieldUntilAPressElsewhere) {
  InputFieldScene scene;
  // No field has the focus yet, so the text is dropped and not kept for the field that is focused
  // next.
  scene.events.TextInput("lost");
  scene.Tap({50, 25});
  EXPECT_TRUE(scene.name->IsFocused());
  scene.events.TextInput("Al");
  scene.events.TextInput("i");
  scene.Tap({60, 25});  // on the focused field: it stays focused
  scene.events.DeleteBackward();
  scene.Tap({250, 25});  // the other field takes the focus
  scene.events.TextInput("Oslo");
  // The press takes the focus away before it is delivered: "city ended Oslo" is logged ahead of
  // "back down".
  scene.Tap({200, 400});  // the background
  scene.events.TextInput("more");
  scene.Tap({250, 25});
  // Submit ends the editing and gives up the focus, so the deletion after it changes nothing.
  // "city ended Oslo" is logged a second time although the text stayed the same since the last
  // end.
  scene.events.Submit();
  scene.events.DeleteBackward();

  EXPECT_EQ(scene.log,
            (std::vector<std::string>{"name changed Al", "name changed Ali", "name changed Al", "name ended Al",
                                      "city changed Oslo", "city ended Oslo", "back down 0 (200,400) from (200,400)",
                                      "back up 0 (200,400) from (200,400)", "back click 0 (200,400) from (200,400)",
                                      "city ended Oslo"}));
  EXPECT_EQ(scene.name->GetText(), "Al");
  EXPECT_EQ(scene.city->GetText(), "Oslo");
  EXPECT_EQ(scene.events.FocusedField(), nullptr);
}

TEST(InputFieldTest, AFieldThatCannotReactTakesNoFocusAndOneSwitchedOffLosesItQuietly) {
  InputFieldScene scene;
  scene.name->SetInteractable(false);
  // The field still covers the background, which is why the log can be expected to be empty at the
  // end.
  scene.Tap({50, 25});
  EXPECT_EQ(scene.events.FocusedField(), nullptr);

  scene.Tap({250, 25});
  EXPECT_TRUE(scene.city->IsFocused());
  scene.city->SetInteractable(false);
  scene.events.TextInput("x");  // a focused field that cannot react takes no text
  // Switching the object off clears the focus but sends no onEditEnded; the empty log below checks
  // that.
  scene.city->GetSceneObject().SetActive(false);
  EXPECT_EQ(scene.events.FocusedField(), nullptr);
  EXPECT_TRUE(scene.log.empty()) << ::testing::PrintToString(scene.log);
}

struct Typing {
  const char* name;
  // 0 means no limit.
  int characterLimit;
  std::vector<std::string> typed;
  int deletes;
  std::string text;
};
void PrintTo(const Typing& c, std::ostream* out) { *out << c.name; }

class InputFieldTypingTest : public ::testing::TestWithParam<Typing> {};

TEST_P(InputFieldTypingTest, KeepsOneLineOfValidCharactersWithinTheLimit) {
  const Typing& c = GetParam();
  InputFieldScene scene;
  scene.name->SetCharacterLimit(c.characterLimit);
  scene.Tap({50, 25});
  // Each piece is a TextInput call of its own, so the limit has to count what earlier pieces left:
  // with 4, "ab" and "cd" fill the field and "ef" is dropped.
  for (const std::string& piece : c.typed) scene.events.TextInput(piece);
  for (int i = 0; i < c.deletes; ++i) scene.events.DeleteBackward();
  EXPECT_EQ(scene.name->GetText(), c.text);
}

// LimitCountsCharactersNotBytes keeps 3 characters in 4 bytes, since the second one takes two.
// DeleteTakesAWholeCharacter removes six bytes with two deletions. The literal in
// InvalidBytesAreDropped is split before "c" because a hex escape takes in all the hex digits that
// follow it, and c is one.
INSTANTIATE_TEST_SUITE_P(
    InputField, InputFieldTypingTest,
    ::testing::Values(Typing{"Plain", 0, {"abc", "def"}, 0, "abcdef"},
                      Typing{"LimitCountsCharactersNotBytes", 3, {"h\xc3\xa9llo"}, 0, "h\xc3\xa9l"},
                      Typing{"LimitAcrossPieces", 4, {"ab", "cd", "ef"}, 0, "abcd"},
                      Typing{"LineBreaksAndControlsAreDropped", 0, {"a\nb\r\tc\x7f"}, 0, "abc"},
                      Typing{"InvalidBytesAreDropped",
                             0,
                             {"a\xff\xc3",
                              "b\xed\xa0\x80"
                              "c\xc0\xaf"},
                             0,
                             "abc"},
                      Typing{"FourByteCharactersAreKept",
                             2,
                             {"\xf0\x9f\x9a\x80\xf0\x9f\x9a\x80x"},
                             0,
                             "\xf0\x9f\x9a\x80\xf0\x9f\x9a\x80"},
                      Typing{"DeleteTakesAWholeCharacter", 0, {"a\xc3\xa9\xf0\x9f\x9a\x80"}, 2, "a"},
                      Typing{"DeletePastTheStart", 0, {"ab"}, 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputFieldTest, SetTextKeepsTheSameRulesAndTellsOfChanges) {
  Engine engine;
  InputField& field = engine.CreateObject("field").AddComponent<InputField>();
  std::vector<std::string> heard;
  field.onValueChanged.Subscribe([&](const std::string& text) { heard.push_back(text); });
  field.SetCharacterLimit(5);
  // The line break goes first and the limit of 5 is applied to what remains: "onetwo three"
  // becomes "onetw". Setting "onetw" next is then no change and is not heard.
  field.SetText("one\ntwo three");
  field.SetText("onetw");
  field.SetTextQuietly("x");
  // Lifting the limit leaves the text as it is.
  field.SetCharacterLimit(0);
  EXPECT_EQ(heard, (std::vector<std::string>{"onetw"}));
  EXPECT_EQ(field.GetText(), "x");
  EXPECT_THROW(field.SetCharacterLimit(-1), InvalidOperationError);
}

}  // namespace
}  // namespace engine
