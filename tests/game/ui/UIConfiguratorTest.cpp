/*
 * Checks the panel that lets fields of a component be tuned at run time. Registering a component
 * walks its marked fields, loads each saved value from the preference store, and makes a row from
 * the template for that kind of field; an accepted edit in a row then goes to the field and to the
 * store. The store must be filled before the registration, because that is when values are read.
 * The tests run once with a decimal point and once with a decimal comma, since numbers are shown,
 * parsed and saved in the current culture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Culture.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Reflection.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RegisterUiTypes.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/Persistence.h"
#include "game/ui/BoolValue.h"
#include "game/ui/NumberValue.h"
#include "game/ui/RegisterUiTypes.h"
#include "game/ui/SliderFloatValue.h"
#include "game/ui/UIConfigurator.h"
#include "game/ui/Vector3Value.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

// One field of each editor kind, declared in this order; `count` has no label of its own.
class Tuned : public engine::Component {
 public:
  // Built once, on the first call. The name given to a field is also its key in the preference
  // store, and the order of the fields is the order of their rows, on which the row indices in the
  // tests depend.
  static const engine::TypeInfo& StaticType() {
    static const engine::TypeInfo type =
        engine::TypeInfo::Builder<Tuned>("Tuned")
            .Field("speed", &Tuned::speed, engine::FloatFromConfiguratorAttribute("Speed"))
            .Field("count", &Tuned::count, engine::IntFromConfiguratorAttribute())
            .Field("on", &Tuned::on, engine::BoolFromConfiguratorAttribute("On"))
            .Field("offset", &Tuned::offset, engine::Vector3FromConfiguratorAttribute("Offset"))
            .Field("volume", &Tuned::volume, engine::SliderFloatFromConfiguratorAttribute("Volume", 0, 1))
            .Build();
    return type;
  }
  // The tests compare against these starting values where nothing was loaded, so a change here
  // must be made there too.
  float speed = 1;
  std::int32_t count = 1;
  bool on = true;
  glm::vec3 offset{0.0f};
  float volume = 0.5f;
};

struct CultureCase {
  const char* name;
  engine::Culture culture;
  const char* decimal;  // "2.5" written in it
};

// The last entry of a row must be the same character as the culture's first argument, or the
// expected texts would not match what the culture writes.
const CultureCase kCultures[] = {{"decimal_point", engine::Culture(".", ",", "en"), "."},
                                 {"decimal_comma", engine::Culture(",", ".", "de"), ","}};

// Swaps each point for the culture's decimal character: with a comma, "1|2.5|-3" becomes
// "1|2,5|-3". Text without a point comes back unchanged.
std::string InCulture(std::string text, const char* decimal) {
  for (char& c : text) {
    if (c == '.') c = decimal[0];
  }
  return text;
}

// The panel built in code with the shipped row templates, its store a real preference file.
class ConfiguratorTest : public testing::TestWithParam<CultureCase> {
 protected:
  // The current culture and the preference store are global, so the constructor keeps the old
  // culture before setting its own. The types have to be registered before Build loads the row
  // templates.
  ConfiguratorTest() : saved(engine::Culture::Current()) {
    engine::RegisterDataTypes(registry);
    engine::RegisterUiTypes(registry);
    game::RegisterUiTypes(registry);
    engine::Culture::SetCurrent(GetParam().culture);
    Persistence::SetPreferenceStore(&store);
  }
  // This body runs before the members are destroyed, so Persistence lets go of the store while it
  // still exists, and later tests find the culture they had before.
  ~ConfiguratorTest() override {
    Persistence::SetPreferenceStore(nullptr);
    engine::Culture::SetCurrent(saved);
  }

  // Makes the panel; the registration is the test's.
  void Build() {
    // The configurator's object stays inactive until its holders, container and templates are set,
    // so it first wakes with a complete set of fields.
    engine::SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>();
    engine::SceneObject& rows = engine.CreateObject("Rows", &canvas.GetTransform());
    rows.AddComponent<engine::RectTransform>().SetSize({1000, 1400});
    engine.CreateObject("Placeholder", &rows.GetTransform());
    idle = &engine.CreateObject("Idle", &canvas.GetTransform());
    panel = &engine.CreateObject("Panel", &canvas.GetTransform());
    engine::SceneObject& host = engine.CreateObject("Configurator");
    host.SetActive(false);
    configurator = &host.AddComponent<UIConfigurator>();
    configurator->pauseTimescale = true;
    configurator->idleHolder = idle;
    configurator->configurationsHolder = panel;
    configurator->propertiesContainer = rows.GetComponent<engine::RectTransform>();
    configurator->floatValueTemplate = assets.Load<engine::Template>("ui/rows/float-row.json");
    configurator->intValueTemplate = assets.Load<engine::Template>("ui/rows/int-row.json");
    configurator->sliderFloatTemplate = assets.Load<engine::Template>("ui/rows/slider-row.json");
    configurator->boolValueTemplate = assets.Load<engine::Template>("ui/rows/bool-row.json");
    configurator->vector3ValueTemplate = assets.Load<engine::Template>("ui/rows/vector-row.json");
    host.SetActive(true);
    engine.RunFrame(engine.FixedDeltaTime());  // the placeholder goes, the panel closes
    tuned = &engine.CreateObject("Tuned").AddComponent<Tuned>();
  }

  // Skips children whose destruction was requested, since such an object can still be listed under
  // its parent and would be counted as a row.
  std::vector<engine::SceneObject*> Rows() const {
    std::vector<engine::SceneObject*> rows;
    for (engine::Transform* child : configurator->propertiesContainer->GetTransform().Children()) {
      if (!child->GetSceneObject().IsDestroyRequested()) rows.push_back(&child->GetSceneObject());
    }
    return rows;
  }
  std::string D(const char* text) const { return InCulture(text, GetParam().decimal); }

  // Declared first, so it takes the culture in force before the constructor body replaces it.
  const engine::Culture saved;
  testsupport::ScratchFolder folder;
  // The asset database is built with the registry and the store with the folder's path, so both
  // must stay declared ahead of their users.
  engine::TypeRegistry registry;
  engine::AssetDatabase assets{JETSTACK_SOURCE_ASSETS, registry};
  engine::PreferenceStore store{folder.Path() / "prefs.json"};
  engine::Engine engine;
  engine::SceneObject* idle = nullptr;
  engine::SceneObject* panel = nullptr;
  UIConfigurator* configurator = nullptr;
  Tuned* tuned = nullptr;
};

TEST_P(ConfiguratorTest, LoadsTheSavedValuesShowsThemAndSavesEveryAcceptedEdit) {
  // The saved forms differ by kind: a bool is the integer 0 or 1, and a vector is one string with
  // its three numbers split by bars, written in the current culture.
  store.SetFloat("speed", 2.5f);
  store.SetInt("count", 7);
  store.SetInt("on", 0);
  store.SetString("offset", D("1|2.5|-3"));
  store.SetFloat("volume", 3.0f);  // beyond the slider's range
  Build();
  configurator->ExtractConfigurations(*tuned);

  EXPECT_EQ(tuned->speed, 2.5f);
  EXPECT_EQ(tuned->count, 7);
  EXPECT_FALSE(tuned->on);
  EXPECT_EQ(tuned->offset, glm::vec3(1, 2.5f, -3));
  EXPECT_EQ(tuned->volume, 3.0f) << "the field keeps the saved value, unclamped";

  const std::vector<engine::SceneObject*> rows = Rows();
  ASSERT_EQ(rows.size(), 5u) << "the placeholder went, one row per marker";
  auto* speed = rows[0]->GetComponent<FloatValue>();
  auto* count = rows[1]->GetComponent<IntValue>();
  auto* on = rows[2]->GetComponent<BoolValue>();
  auto* offset = rows[3]->GetComponent<Vector3Value>();
  auto* volume = rows[4]->GetComponent<SliderFloatValue>();
  // Stops the test here if a row lacks its editor, because the lines below use all five pointers.
  ASSERT_TRUE(speed && count && on && offset && volume);
  EXPECT_EQ(speed->title->GetText(), "Speed");
  EXPECT_EQ(count->title->GetText(), "count") << "no label: the field's name";
  EXPECT_EQ(speed->inputField->GetText(), D("2.5"));
  EXPECT_EQ(count->inputField->GetText(), "7");
  EXPECT_FALSE(on->inputField->IsOn());
  EXPECT_EQ(offset->inputFields[1]->GetText(), D("2.5"));
  // The slider cannot go past 1, but its clamped position is not written back: the field stays at
  // 3 until someone moves the slider.
  EXPECT_EQ(volume->slider->Value(), 1.0f) << "the slider shows the clamped position";
  EXPECT_EQ(volume->text->GetText(), "3") << "and the number unclamped";
  EXPECT_LT(rows[1]->GetTransform().Position().y, rows[0]->GetTransform().Position().y) << "stacked downwards";

  // No frame is run after an edit, so field and store must both have changed by the time SetText
  // returns.
  speed->inputField->SetText(D("4.25"));
  EXPECT_EQ(tuned->speed, 4.25f);
  EXPECT_EQ(store.GetFloat("speed"), 4.25f);
  speed->inputField->SetText("-");
  EXPECT_EQ(tuned->speed, 4.25f) << "a lone sign changes nothing";
  // Blanks around a number are accepted.
  count->inputField->SetText(" 12 ");
  EXPECT_EQ(tuned->count, 12);
  EXPECT_EQ(store.GetInt("count"), 12);
  on->inputField->SetIsOn(true);
  EXPECT_TRUE(tuned->on);
  EXPECT_EQ(store.GetInt("on"), 1);
  // A vector differs from a single number here: the lone sign that left speed alone turns this
  // component into 0, and the 0 is saved as well.
  offset->inputFields[0]->SetText("-");
  EXPECT_EQ(tuned->offset, glm::vec3(0, 2.5f, -3)) << "an unparsable component is 0";
  EXPECT_EQ(store.GetString("offset"), D("0|2.5|-3"));
  volume->slider->SetValue(0.25f);
  EXPECT_EQ(tuned->volume, 0.25f);
  EXPECT_EQ(volume->text->GetText(), D("0.25"));

  // A second store on the same file shows that the edits reached the disk, not just the store's
  // memory.
  EXPECT_TRUE(store.Save());
  engine::PreferenceStore reread(folder.Path() / "prefs.json");
  EXPECT_EQ(reread.GetFloat("speed"), 4.25f);
  EXPECT_EQ(reread.GetString("offset"), D("0|2.5|-3"));
}

TEST_P(ConfiguratorTest, AFirstRunKeepsTheFieldsAndWritesNothing) {
  Build();
  // Set before the registration, so the row must show the component's present value and not the
  // one from its declaration.
  tuned->offset = {1, 2.5f, -3};
  configurator->ExtractConfigurations(*tuned);
  EXPECT_EQ(tuned->speed, 1.0f);
  EXPECT_EQ(tuned->offset, glm::vec3(1, 2.5f, -3));
  EXPECT_EQ(Rows()[3]->GetComponent<Vector3Value>()->inputFields[2]->GetText(), "-3");
  // Registering alone must not save the defaults: a key appears with the first accepted edit, and
  // until then the values in the code stay in force.
  for (const char* key : {"speed", "count", "on", "offset", "volume"}) EXPECT_FALSE(store.HasKey(key)) << key;
  EXPECT_EQ(UIConfigurator::SerializeVector3({1, 2.5f, -3}), D("1|2.5|-3"));
}

TEST_P(ConfiguratorTest, AMalformedSavedVectorStopsTheRegistrationWithItsMessage) {
  struct Case {
    std::string saved;
    std::string message;
  };
  // Two kinds of failure: "1|2.5|" has three parts, so the empty last one is reported as an
  // element, while "1|2.5" and "1|2|3|4" have two and four parts and fail on the count, with the
  // whole input in the message.
  const std::vector<Case> cases = {
      {D("1|2.5|"), "Float parse error while trying to parse Vector3 element \"\"."},
      {D("1|2.5"), "Vector3 parse error. Input string \"" + D("1|2.5") + "\" does not contain 3 elements."},
      {"1|x|3", "Float parse error while trying to parse Vector3 element \"x\"."},
      {D("1|2|3|4"), "Vector3 parse error. Input string \"1|2|3|4\" does not contain 3 elements."},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    store.SetString("offset", c.saved);
    // Saved so that loading it would show: volume comes after offset, so it must still be 0.5 and
    // not 0.9.
    store.SetFloat("volume", 0.9f);
    // Rows pile up from case to case, because each failed registration leaves those of speed,
    // count and on: 0, 3, 6 and 9 rows before the four cases.
    const std::size_t before = Rows().size();
    try {
      configurator->ExtractConfigurations(*tuned);
      ADD_FAILURE() << "no error";
    } catch (const engine::FormatError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(Rows().size(), before + 3) << "the rows before the vector stay, none after it";
    EXPECT_EQ(tuned->volume, 0.5f) << "a later field keeps its value";
  }
}

TEST_P(ConfiguratorTest, TheOpenPanelStopsGameTimeAndClosingSetsItToOne) {
  Build();
  EXPECT_TRUE(idle->ActiveSelf());
  EXPECT_FALSE(panel->ActiveSelf());
  // Neither 0 nor 1, so the check after closing can tell a fixed 1 from a restored earlier scale.
  engine.SetTimeScale(0.5);
  configurator->ShowConfigurations();
  EXPECT_EQ(engine.TimeScale(), 0.0);
  EXPECT_FALSE(idle->ActiveSelf());
  EXPECT_TRUE(panel->ActiveSelf());
  const double time = engine.Time();
  // At time scale 0 a whole frame must leave the game time exactly where it was.
  engine.RunFrame(engine.FixedDeltaTime());
  EXPECT_EQ(engine.Time(), time);
  configurator->ShowIdle();
  EXPECT_EQ(engine.TimeScale(), 1.0) << "exactly 1, not the earlier 0.5";
  EXPECT_TRUE(idle->ActiveSelf());
  EXPECT_FALSE(panel->ActiveSelf());
}

// The case's name becomes part of the test's name, so it must keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cultures, ConfiguratorTest, testing::ValuesIn(kCultures),
                         [](const testing::TestParamInfo<CultureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game
