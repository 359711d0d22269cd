#pragma once

#include <array>

#include "engine/core/EventSubscription.h"
#include "engine/core/Ref.h"
#include "engine/ui/InputField.h"
#include "game/ui/PropertyValueBase.h"

namespace game {

// A parameter editor row for a 3-component vector, one text input per component.
//
//   {"type": "Vector3Value", "title": {"ref": "title", "component": "Text"},
//    "inputFields": [{"ref": "x", "component": "InputField"}, {"ref": "y", "component": "InputField"},
//                    {"ref": "z", "component": "InputField"}]}
//
// Shows each component as the current culture writes it. Any change of any of the three texts reports the whole
// vector rebuilt from all three, a text that does not parse as a float giving 0 for its component.
class Vector3Value : public PropertyValueBase {
 public:
  static const engine::TypeInfo& StaticType();

  std::array<engine::Ref<engine::InputField>, 3> inputFields;  // x, y, z

  void Init(const std::string& propertyName, ParameterChanged onValueChange, const ParameterValue& initialValue,
            const engine::ConfiguratorAttribute& attribute) override;

 private:
  void OnDestroy() override;
  glm::vec3 Rebuild() const;

  std::array<engine::EventSubscription<&engine::InputField::onValueChanged>, 3> listening;
};

}  // namespace game
