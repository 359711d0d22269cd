/*
 * Shows a vector in three text fields and turns edits back into a vector. Init fills the fields
 * and subscribes to each; from then on an edit in one calls the given callback with what Rebuild
 * reads from all three. The handlers hold a raw this, so OnDestroy ends the subscriptions.
 */
#include "game/ui/Vector3Value.h"

#include <string>

#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/Culture.h"
#include "engine/data/Reflection.h"
#include "engine/ui/InputField.h"

namespace game {

const engine::TypeInfo& Vector3Value::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<Vector3Value>("Vector3Value")
                                           .Base<PropertyValueBase>()
                                           .Field("inputFields", &Vector3Value::inputFields)
                                           .Build();
  return type;
}

void Vector3Value::Init(const std::string& propertyName, ParameterChanged onValueChange,
                        const ParameterValue& initialValue, const engine::ConfiguratorAttribute& /*attribute*/) {
  SetTitle(propertyName);
  // Throws std::bad_variant_access when initialValue holds another type.
  const glm::vec3 value = std::get<glm::vec3>(initialValue);
  for (int i = 0; i < 3; ++i) {
    engine::InputField& field = *inputFields[i];
    field.SetTextQuietly(engine::Culture::Current().FormatFloat(value[i]));
    // The text passed in is ignored and all fields are read again: changing y of 1, 2, 3 to 5
    // reports (1, 5, 3).
    listening[i].Set(inputFields[i],
                     [this, onValueChange](const std::string& /*text*/) { onValueChange(ParameterValue(Rebuild())); });
  }
}

glm::vec3 Vector3Value::Rebuild() const {
  glm::vec3 value{0.0f};
  for (int i = 0; i < 3; ++i) {
    float component = 0;
    const engine::InputField* field = inputFields[i].Get();
    // A missing field also leaves its component at 0.
    if (field != nullptr && engine::Culture::Current().TryParseFloat(field->GetText(), component)) {
      value[i] = component;
    }
  }
  return value;
}

void Vector3Value::OnDestroy() {
  for (auto& subscription : listening) subscription.Reset();
}

}  // namespace game
