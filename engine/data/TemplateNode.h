#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/ComponentValues.h"

namespace engine {

class FieldInfo;
class Template;
class TypeInfo;

// One scene object of a loaded template, checked and ready to copy. Field values stay as designer data, paired
// with their field; once checked, a component's values are also decoded for copying (ComponentValues).
struct TemplateNode {
  using FieldValue = TemplateFieldValue;
  struct ComponentData {
    const TypeInfo* type;
    std::vector<FieldValue> fields;
    std::string where;  // "root.components[0]", for messages
    ComponentValues values;
  };
  // New values for a component inside a nested template's copy.
  struct Override {
    std::vector<std::string> objectPath;  // child names below the nested copy's root; empty = the root
    std::string objectText;               // the same joined by '/'
    const TypeInfo* type;
    std::size_t occurrence = 0;  // which component of that type on the object, counted from 0
    std::vector<FieldValue> fields;
    std::string where;
  };

  std::string name;
  int idIndex = -1;  // index of this node's "id" in the template's id table, -1 without one
  bool active = true;
  int layer = 0;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::vector<ComponentData> components;
  std::vector<TemplateNode> children;

  // A copy of another template, with these values on top. hasX says which of the object's own values were given.
  const Template* nested = nullptr;
  std::vector<Override> overrides;
  bool hasName = false, hasActive = false, hasLayer = false, hasPosition = false, hasRotation = false, hasScale = false;
};

}  // namespace engine
