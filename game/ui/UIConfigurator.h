#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Template.h"
#include "game/ui/ClickSubscription.h"

namespace engine {
class Button;
class Object;
class PreferenceStore;
class RectTransform;
class SceneObject;
class TypeInfo;
}  // namespace engine

namespace game {

// The in-game parameter editor: a panel with one row per marked field (engine/data/ConfiguratorAttribute.h) of the
// objects registered with ExtractConfigurations. Each field's value is loaded from the game's preference store
// (Persistence::PreferenceStore()) under the bare field name, the field's value being the default, and written into
// the field; every edit accepted by a row is saved there and written into the field at once. Numbers are written
// and read in engine::Culture::Current(). The panel is idle (idleHolder shown) or open (configurationsHolder shown);
// with pauseTimescale, game time stands still while it is open.
//
//   {"type": "UIConfigurator", "pauseTimescale": true, "configurationsHolder": {"ref": "panel"},
//    "idleHolder": {"ref": "panel-idle"}, "propertiesContainer": {"ref": "rows", "component": "RectTransform"},
//    "floatValueTemplate": {"asset": "ui/float-row.json"}, "intValueTemplate": {"asset": "ui/int-row.json"},
//    "sliderFloatTemplate": {"asset": "ui/slider-row.json"}, "boolValueTemplate": {"asset": "ui/bool-row.json"},
//    "vector3ValueTemplate": {"asset": "ui/vector-row.json"},
//    "openButton": {"ref": "panel-open", "component": "Button"},
//    "closeButton": {"ref": "panel-close", "component": "Button"},
//    "restartButton": {"ref": "panel-restart", "component": "Button"}}
//
// The three buttons are optional: while the panel is switched on their clicks reach ShowConfigurations, ShowIdle
// and RestartLevel. Rows are stacked downwards from the container's top, each as high as its own rectangle.
// Lifecycle: creation makes this the Instance() and destroys the container's placeholder children; the first frame
// closes the panel. Main thread only.
class UIConfigurator : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  // The panel created last; none before.
  static engine::Ref<UIConfigurator> Instance();

  std::function<void()> OnRestartLevel;  // called by RestartLevel; not stored, none by default
  bool pauseTimescale = false;
  engine::Ref<engine::SceneObject> configurationsHolder;   // shown while open
  engine::Ref<engine::SceneObject> idleHolder;             // shown while closed
  engine::Ref<engine::RectTransform> propertiesContainer;  // parent of the rows
  engine::Ref<engine::Template> floatValueTemplate;
  engine::Ref<engine::Template> intValueTemplate;
  engine::Ref<engine::Template> sliderFloatTemplate;
  engine::Ref<engine::Template> boolValueTemplate;
  engine::Ref<engine::Template> vector3ValueTemplate;
  engine::Ref<engine::Button> openButton;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::Button> restartButton;

  // Closes the panel: time scale exactly 1 with pauseTimescale, idle view shown, panel hidden.
  void ShowIdle();
  // Opens the panel: time scale 0 with pauseTimescale, idle view hidden, panel shown.
  void ShowConfigurations();
  // OnRestartLevel if set, then ShowIdle().
  void RestartLevel();

  // One row per editor marker on the fields of `object`'s table `type`, in table order: loads the saved value, writes
  // it into the field, makes the row and connects it. Errors stop it where they happen, rows made so far staying:
  // FormatError for a malformed saved vector, TypeError for a marker that does not fit its field's type,
  // InvalidOperationError when no preference store is set. Calling it twice makes a second set of rows.
  void ExtractConfigurations(engine::Object& object, const engine::TypeInfo& type);
  template <class T>
  void ExtractConfigurations(T& object) {
    ExtractConfigurations(object, T::StaticType());
  }

  // "x|y|z" in the current culture, no spaces.
  static std::string SerializeVector3(const glm::vec3& vector);
  // The reverse; FormatError "Vector3 parse error. Input string \"<text>\" does not contain 3 elements." or
  // "Float parse error while trying to parse Vector3 element \"<piece>\".".
  static glm::vec3 DeserializeVector3(std::string_view serialized);

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;

  engine::SceneObject& MakeRow(const engine::Ref<engine::Template>& templ, const char* name);
  // Stacks the rows downwards from the container's top, each as high as its own rectangle, in child order.
  void LayOutRows();

  ClickSubscription openClick, closeClick, restartClick;
};

}  // namespace game
