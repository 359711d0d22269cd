/*
 * Ties marked fields of game objects to saved preferences and to editable rows.
 * ExtractConfigurations does the main work: for each marked field it reads the saved value, makes
 * a row from the matching template, writes the field and gives the row's widget a callback that
 * saves and applies later edits. Button clicks, subscribed between OnEnable and OnDisable, lead to
 * the methods that swap the two holders and set the time scale. LayOutRows runs after each new row
 * and again on every opening.
 */
#include "game/ui/UIConfigurator.h"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Culture.h"
#include "engine/data/Instantiate.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/data/Persistence.h"
#include "game/ui/PropertyValueBase.h"

namespace game {
namespace {

engine::Ref<UIConfigurator>& Registered() {
  static engine::Ref<UIConfigurator> instance;
  return instance;
}

enum class Kind { None, Bool, Int, Float, Slider, Vector };

// The slider marker is tested before the plain float one, so a marker that is both counts as
// Slider. An unknown marker gives None, and ExtractConfigurations then makes no row for it.
Kind KindOf(const engine::FieldMarker& marker) {
  if (dynamic_cast<const engine::BoolFromConfiguratorAttribute*>(&marker)) return Kind::Bool;
  if (dynamic_cast<const engine::IntFromConfiguratorAttribute*>(&marker)) return Kind::Int;
  if (dynamic_cast<const engine::SliderFloatFromConfiguratorAttribute*>(&marker)) return Kind::Slider;
  if (dynamic_cast<const engine::FloatFromConfiguratorAttribute*>(&marker)) return Kind::Float;
  if (dynamic_cast<const engine::Vector3FromConfiguratorAttribute*>(&marker)) return Kind::Vector;
  return Kind::None;
}

}  // namespace

const engine::TypeInfo& UIConfigurator::StaticType() {
  using C = UIConfigurator;
  static const engine::TypeInfo type = engine::TypeInfo::Builder<C>("UIConfigurator")
                                           .Field("pauseTimescale", &C::pauseTimescale)
                                           .Field("configurationsHolder", &C::configurationsHolder)
                                           .Field("idleHolder", &C::idleHolder)
                                           .Field("propertiesContainer", &C::propertiesContainer)
                                           .Field("floatValueTemplate", &C::floatValueTemplate)
                                           .Field("intValueTemplate", &C::intValueTemplate)
                                           .Field("sliderFloatTemplate", &C::sliderFloatTemplate)
                                           .Field("boolValueTemplate", &C::boolValueTemplate)
                                           .Field("vector3ValueTemplate", &C::vector3ValueTemplate)
                                           .Field("openButton", &C::openButton)
                                           .Field("closeButton", &C::closeButton)
                                           .Field("restartButton", &C::restartButton)
                                           .Build();
  return type;
}

engine::Ref<UIConfigurator> UIConfigurator::Instance() { return Registered(); }

void UIConfigurator::OnCreate() {
  // Assigned without a check, so a later panel replaces an earlier one as Instance().
  Registered() = engine::Ref<UIConfigurator>(this);
  if (engine::RectTransform* container = propertiesContainer.Get()) {
    // The children are held in a vector of their own, so destroying them cannot disturb the loop.
    const std::vector<engine::Transform*> placeholders = container->GetTransform().Children();
    for (engine::Transform* child : placeholders) GetEngine().Destroy(child->GetSceneObject());
  }
}

void UIConfigurator::OnEnable() {
  // These callbacks capture a bare this; OnDisable resets the subscriptions, and each OnEnable
  // makes them anew.
  openClick.Set(openButton, [this] { ShowConfigurations(); });
  closeClick.Set(closeButton, [this] { ShowIdle(); });
  restartClick.Set(restartButton, [this] { RestartLevel(); });
}

void UIConfigurator::OnDisable() {
  openClick.Reset();
  closeClick.Reset();
  restartClick.Reset();
}

void UIConfigurator::OnFirstFrame() { ShowIdle(); }

void UIConfigurator::ShowIdle() {
  // The scale in force before the panel opened is not remembered. As OnFirstFrame also comes
  // through here, a scale set earlier is overwritten with 1 when pauseTimescale is on.
  if (pauseTimescale) GetEngine().SetTimeScale(1.0);
  if (engine::SceneObject* idle = idleHolder.Get()) idle->SetActive(true);
  if (engine::SceneObject* panel = configurationsHolder.Get()) panel->SetActive(false);
}

void UIConfigurator::ShowConfigurations() {
  if (pauseTimescale) GetEngine().SetTimeScale(0.0);
  if (engine::SceneObject* idle = idleHolder.Get()) idle->SetActive(false);
  if (engine::SceneObject* panel = configurationsHolder.Get()) panel->SetActive(true);
  LayOutRows();  // rows made while the panel was closed take their place once switched on
}

void UIConfigurator::RestartLevel() {
  // The callback runs while the panel is still open, so with pauseTimescale the time scale is
  // still 0 during it; ShowIdle restores it afterwards.
  if (OnRestartLevel) OnRestartLevel();
  ShowIdle();
}

std::string UIConfigurator::SerializeVector3(const glm::vec3& vector) {
  const engine::Culture& culture = engine::Culture::Current();
  // A bar separates the elements because a culture may use a comma as its decimal sign.
  return fmt::format("{}|{}|{}", culture.FormatFloat(vector.x), culture.FormatFloat(vector.y),
                     culture.FormatFloat(vector.z));
}

glm::vec3 UIConfigurator::DeserializeVector3(std::string_view serialized) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // For "1|2|3" the bars at 1 and 3 give the pieces "1", "2" and "3", the last one running to the
  // end of the text. Empty text still yields one empty piece and so fails the count below, while
  // "1|2|" yields three, the last of them empty and left to the float parser.
  for (;;) {
    const std::size_t bar = serialized.find('|', start);
    pieces.push_back(serialized.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (pieces.size() != 3) {
    throw engine::FormatError(
        fmt::format("Vector3 parse error. Input string \"{}\" does not contain 3 elements.", serialized));
  }
  glm::vec3 vector{0.0f};
  for (int i = 0; i < 3; ++i) {
    if (!engine::Culture::Current().TryParseFloat(pieces[i], vector[i])) {
      throw engine::FormatError(
          fmt::format("Float parse error while trying to parse Vector3 element \"{}\".", pieces[i]));
    }
  }
  return vector;
}

engine::SceneObject& UIConfigurator::MakeRow(const engine::Ref<engine::Template>& templ, const char* name) {
  // Thrown before anything is instantiated, so a template that is not set leaves no half-made row.
  // A container that is not set is tolerated: the row is made with a null parent, and LayOutRows
  // then does nothing.
  if (templ == nullptr) {
    throw engine::NullReferenceError(
        fmt::format("UIConfigurator::ExtractConfigurations(): {}: no {} is set", OwnerDescription(), name));
  }
  engine::Transform* parent = propertiesContainer != nullptr ? &propertiesContainer->GetTransform() : nullptr;
  return engine::Instantiate(templ, parent);
}

void UIConfigurator::LayOutRows() {
  engine::RectTransform* container = propertiesContainer.Get();
  if (container == nullptr) return;
  // Rows 40, 30 and 50 high get the y offsets 0, -40 and -70; each keeps its own x.
  float top = 0;  // local units below the container's top
  for (engine::Transform* child : container->GetTransform().Children()) {
    engine::SceneObject& row = child->GetSceneObject();
    engine::RectTransform* rect = row.GetComponent<engine::RectTransform>();
    // A child already due for destruction takes up no height, so the placeholders removed in
    // OnCreate leave no gap above the rows.
    if (rect == nullptr || row.IsDestroyRequested()) continue;
    rect->SetAnchorOffset({rect->AnchorOffset().x, -top});
    top += rect->Size().y;
  }
}

void UIConfigurator::ExtractConfigurations(engine::Object& object, const engine::TypeInfo& type) {
  engine::PreferenceStore* store = Persistence::PreferenceStore();
  if (store == nullptr) {
    throw engine::InvalidOperationError(
        fmt::format("UIConfigurator::ExtractConfigurations(): {}: no preference store is set", OwnerDescription()));
  }
  const engine::Ref<UIConfigurator> self(this);
  for (const engine::FieldInfo& field : type.Fields()) {
    for (const auto& marker : field.Markers()) {
      const auto* attribute = dynamic_cast<const engine::ConfiguratorAttribute*>(marker.get());
      if (attribute == nullptr) continue;
      const Kind kind = KindOf(*attribute);
      if (kind == Kind::None) continue;
      const std::string label = attribute->Name.empty() ? field.Name() : attribute->Name;
      // The preference key is the field's name even when the marker supplies another label.
      // Changing a label keeps the saved value, while renaming the field loses touch with it, and
      // fields of the same name in different types share one value.
      const std::string key = field.Name();

      ParameterValue value;
      engine::Ref<engine::Template> templ;
      const char* templateName = "";
      switch (kind) {
        case Kind::Float:
        case Kind::Slider:
          // The field's current value is the default, so with nothing saved the field keeps what
          // it had.
          value = store->GetFloat(key, field.Get<float>(object));
          templ = kind == Kind::Float ? floatValueTemplate : sliderFloatTemplate;
          templateName = kind == Kind::Float ? "floatValueTemplate" : "sliderFloatTemplate";
          break;
        case Kind::Int:
          value = store->GetInt(key, field.Get<std::int32_t>(object));
          templ = intValueTemplate;
          templateName = "intValueTemplate";
          break;
        case Kind::Bool:
          // Booleans are stored as integers, and only exactly 1 reads as true: a stored 2 gives
          // false.
          value = store->GetInt(key, field.Get<bool>(object) ? 1 : 0) == 1;
          templ = boolValueTemplate;
          templateName = "boolValueTemplate";
          break;
        case Kind::Vector:
          // The default goes through text as well, so saved and default vectors take the same
          // parsing path. A malformed text throws here, before the row is made and before the
          // field is written.
          value = DeserializeVector3(store->GetString(key, SerializeVector3(field.Get<glm::vec3>(object))));
          templ = vector3ValueTemplate;
          templateName = "vector3ValueTemplate";
          break;
        case Kind::None:
          break;
      }

      // Made before the field is written: if the template is missing, the exception leaves the
      // field as it was.
      engine::SceneObject& row = MakeRow(templ, templateName);
      // The visit hands Set the value in its own type, so one line serves all kinds of field.
      std::visit([&](const auto& v) { field.Set(object, v); }, value);

      // The row keeps the object and the field for as long as it lives; an object gone meanwhile takes no edits.
      const engine::Ref<engine::Object> target(&object);
      // A plain pointer into the type's field table, so that table must outlive the row. The
      // function-local static tables returned by the StaticType() methods here do.
      const engine::FieldInfo* edited = &field;
      ParameterChanged onValueChange = [target, edited, key](const ParameterValue& changed) {
        // The store is looked up at each edit instead of being captured, so an edit goes to the
        // store set at that moment. With none set, the field is still updated but nothing is
        // saved.
        engine::PreferenceStore* preferences = Persistence::PreferenceStore();
        if (preferences != nullptr) {
          // The variant holds one type at a time, so at most one of these four tests saves. The
          // encodings must match the reads above: booleans as 1 or 0, vectors as bar-separated
          // text.
          if (const bool* b = std::get_if<bool>(&changed)) preferences->SetInt(key, *b ? 1 : 0);
          if (const std::int32_t* i = std::get_if<std::int32_t>(&changed)) preferences->SetInt(key, *i);
          if (const float* f = std::get_if<float>(&changed)) preferences->SetFloat(key, *f);
          if (const glm::vec3* v = std::get_if<glm::vec3>(&changed)) preferences->SetString(key, SerializeVector3(*v));
        }
        // Only the field write needs the object alive; the preference has been saved by now either
        // way.
        if (engine::Object* live = target.Get()) std::visit([&](const auto& v) { edited->Set(*live, v); }, changed);
      };
      // A row without such a widget stays in the panel showing no value from here, though its
      // field has been loaded.
      if (PropertyValueBase* widget = row.GetComponent<PropertyValueBase>()) {
        widget->Init(label, std::move(onValueChange), value, *attribute);
      }
      // Done inside the loop so that the rows made so far are already in place if a later field
      // throws.
      LayOutRows();
    }
  }
}

}  // namespace game
