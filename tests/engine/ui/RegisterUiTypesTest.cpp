/*
 * Loads UI objects written as JSON and checks both what they become and how bad values are
 * refused. Each test starts with its own engine, type registry and scratch folder; it writes a
 * file there and only then loads it through an AssetDatabase built on that folder and registry.
 * One test instantiates a whole screen, reads the components back and sends presses through the
 * EventSystem. The parameterised suite stops at loading and compares the entire error message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetError.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RegisterUiTypes.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

class UiDataTest : public ::testing::Test {
 protected:
  // JSON names components by type string, so both sets of types are registered before a test body
  // can load anything.
  UiDataTest() {
    RegisterDataTypes(registry);
    RegisterUiTypes(registry);
  }

  // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
  // the file closed before a later Load opens it. Writing the same name again replaces the file.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

  Engine engine;
  TypeRegistry registry;
  testsupport::ScratchFolder scratch{"jetstack-ui"};
  // Must stay below scratch: members are initialised in declaration order, and this one takes its
  // value from scratch.Path().
  const std::filesystem::path folder = scratch.Path();
};

TEST_F(UiDataTest, AScreenMadeFromDesignerDataLaysOutAndTakesPresses) {
  // Because this is a raw string, the \n in the player's text reaches the JSON parser as an escape
  // and becomes a line break there.
  Write("hud.json", R"({"type": "Template", "root": {"name": "HUD", "components": [
      {"type": "RectTransform"}, {"type": "Canvas", "referenceResolution": [400, 800], "match": 0}],
    "children": [
      {"name": "Start", "components": [
         {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
          "sizeOffset": [200, 80], "anchorOffset": [0, 40]},
         {"type": "Image", "color": "#ff8000ff", "texture": "ui/button.png"}, {"type": "Button"}],
       "children": [{"name": "Label", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeOffset": [0, 0]},
         {"type": "Text", "text": "Start", "fontSize": 40, "alignment": "BottomRight", "color": [0, 0, 0]}]}]},
      {"name": "Hint", "components": [{"type": "RectTransform"},
         {"type": "CanvasGroup", "alpha": 0.5, "interactable": false, "blocksRaycasts": false}]},
      {"name": "Volume", "components": [{"type": "RectTransform"}, {"type": "Image"},
         {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 5}]},
      {"name": "Music", "components": [{"type": "RectTransform"}, {"type": "Toggle", "isOn": true}]},
      {"name": "Player", "components": [{"type": "RectTransform"},
         {"type": "InputField", "text": "Ann\nLee", "characterLimit": 5, "interactable": false}]}]}})");
  // Twice the 400 x 800 reference resolution in both directions, so the scale factor is 2
  // whichever side the match favours.
  engine.GetSystem<Screen>().SetSize(800, 1600);
  AssetDatabase database(folder, registry);
  SceneObject& hud = Instantiate(database.Load<Template>("hud.json"));
  const Transform& root = hud.GetTransform();

  EXPECT_EQ(hud.GetComponent<Canvas>()->ScaleFactor(), 2.0f);
  SceneObject& start = root.Find("Start")->GetSceneObject();
  // The anchor is the middle of the bottom edge, (200, 0) in canvas units; the offset lifts it to
  // (200, 40), and scale 2 gives pixel (400, 80). With the pivot at the bottom centre, the button
  // covers x 200 to 600 and y 80 to 240 in pixels.
  EXPECT_EQ(start.GetTransform().Position(), glm::vec3(400, 80, 0)) << "centred, 40 canvas units up, at scale 2";
  EXPECT_EQ(start.GetComponent<Image>()->Texture(), "ui/button.png");
  // The hex byte 80 is 128 of 255, not exactly one half.
  EXPECT_EQ(start.GetComponent<Image>()->Color(), glm::vec4(1, 128.0f / 255.0f, 0, 1));
  const Text& label = *root.Find("Start/Label")->GetSceneObject().GetComponent<Text>();
  EXPECT_EQ(label.GetText(), "Start");
  EXPECT_EQ(label.FontSize(), 40.0f);
  EXPECT_EQ(label.GetAlignment(), Text::Alignment::BottomRight);
  // The JSON does not set this, so it checks the value a Text starts with.
  EXPECT_FALSE(label.RaycastTarget());
  // Anchors stretched over the whole parent with a zero size offset give the button's own size, in
  // canvas units rather than pixels.
  EXPECT_EQ(label.GetSceneObject().GetComponent<RectTransform>()->Size(), glm::vec2(200, 80));
  const SceneObject& hint = root.Find("Hint")->GetSceneObject();
  EXPECT_EQ(CanvasGroup::EffectiveAlpha(hint), 0.5f);
  EXPECT_FALSE(CanvasGroup::AllowsInteraction(hint));
  EXPECT_FALSE(hint.GetComponent<CanvasGroup>()->BlocksRaycasts());
  EXPECT_EQ(root.Find("Volume")->GetSceneObject().GetComponent<Slider>()->Value(), 1.0f) << "clamped when made";
  EXPECT_TRUE(root.Find("Music")->GetSceneObject().GetComponent<Toggle>()->IsOn());
  const InputField& player = *root.Find("Player")->GetSceneObject().GetComponent<InputField>();
  // The line break is dropped before the limit of 5 applies: "Ann\nLee" becomes "AnnLee" and is
  // then cut to "AnnLe".
  EXPECT_EQ(player.GetText(), "AnnLe");
  EXPECT_FALSE(player.Interactable());

  int clicks = 0;
  start.GetComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
  EventSystem& events = engine.GetSystem<EventSystem>();
  events.PointerDown(0, {300, 100});  // on the label, which passes it to the button
  events.PointerUp(0, {300, 100});
  events.PointerDown(0, {300, 300});  // above the button
  events.PointerUp(0, {300, 300});
  // The second press, at y 300, is above the button's top edge at y 240, so only the first pair
  // counts as a click.
  EXPECT_EQ(clicks, 1);
}

struct BadValue {
  const char* name;
  // Pasted in as the value of "components", so it has to be a complete JSON array.
  const char* components;  // JSON list
  const char* problem;     // what loading says after the file name
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages.
void PrintTo(const BadValue& c, std::ostream* out) { *out << c.name; }

// Takes WithParamInterface instead of TestWithParam, because UiDataTest already derives from
// ::testing::Test and a second Test base would make the fixture ambiguous.
class UiBadValueTest : public UiDataTest, public ::testing::WithParamInterface<BadValue> {};

TEST_P(UiBadValueTest, LoadingNamesTheFieldAndTheProblem) {
  Write("bad.json",
        std::string(R"({"type": "Template", "root": {"name": "Bad", "components": )") + GetParam().components + "}}");
  AssetDatabase database(folder, registry);
  // FAIL() returns from the test, so a load that succeeds never reaches the comparison below. An
  // exception of another type is not caught here and fails the test too.
  try {
    database.Load<Template>("bad.json");
    FAIL() << "loaded";
  } catch (const AssetError& error) {
    EXPECT_EQ(std::string(error.what()), std::string("AssetDatabase::Load(): bad.json: ") + GetParam().problem);
  }
}

// The index in each message is the component's place in the list, so CanvasMatch, which puts a
// RectTransform first, expects components[1]. Where two fields contradict each other, the maximum
// is the one named: anchorMax for crossed anchors, maxValue for a reversed slider range. The two
// texture cases are refused for the path text itself, with no such file written to the folder.
INSTANTIATE_TEST_SUITE_P(
    RegisterUiTypes, UiBadValueTest,
    ::testing::Values(
        BadValue{"CrossedAnchors", R"([{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [0, 1]}])",
                 "root.components[0]: field 'anchorMax': anchors (1, 0) to (0, 1) are not finite with min <= max"},
        BadValue{"CanvasMatch", R"([{"type": "RectTransform"}, {"type": "Canvas", "match": 2}])",
                 "root.components[1]: field 'match': 2 is not a match in [0, 1]"},
        BadValue{"CanvasResolution", R"([{"type": "Canvas", "referenceResolution": [1080, 0]}])",
                 "root.components[0]: field 'referenceResolution': 1080 x 0 is not a resolution > 0 in canvas units"},
        BadValue{"GroupAlpha", R"([{"type": "CanvasGroup", "alpha": 1.5}])",
                 "root.components[0]: field 'alpha': 1.5 is not an alpha in [0, 1]"},
        BadValue{"TextureOutside", R"([{"type": "Image", "texture": "../secret.png"}])",
                 "root.components[0]: field 'texture': \"../secret.png\" is not a path inside the assets folder"},
        BadValue{"TextureAbsolute", R"([{"type": "Image", "texture": "/etc/passwd"}])",
                 "root.components[0]: field 'texture': \"/etc/passwd\" is not a path inside the assets folder"},
        BadValue{"FontSize", R"([{"type": "Text", "fontSize": 0}])",
                 "root.components[0]: field 'fontSize': 0 is not a font size > 0"},
        BadValue{
            "UnknownAlignment", R"([{"type": "Text", "alignment": "Middle"}])",
            "root.components[0]: field 'alignment': unknown Text.Alignment 'Middle' (one of: TopLeft, Top, TopRight, "
            "Left, Center, Right, BottomLeft, Bottom, BottomRight)"},
        BadValue{"SliderRange", R"([{"type": "Slider", "minValue": 2, "maxValue": 1}])",
                 "root.components[0]: field 'maxValue': 2 to 1 is not a finite range with min <= max"},
        BadValue{"CharacterLimit", R"([{"type": "InputField", "characterLimit": -1}])",
                 "root.components[0]: field 'characterLimit': -1 is not a character limit >= 0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
