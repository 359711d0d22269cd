#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <type_traits>

namespace engine {

class TypeInfo;

// One value of a state's pose for one object below the animated one: {"object": "Jetpack/Flames", "value": true}.
// V is bool (active flag), glm::vec3 (local position or scale) or glm::quat (local rotation, Euler degrees in
// designer data).
template <class V>
struct PoseValue {
  static const TypeInfo& StaticType();

  std::string object;  // path of child names below the state machine's object; empty: that object itself
  V value = Default();

 private:
  static V Default() {
    if constexpr (std::is_same_v<V, glm::quat>) {
      return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    } else {
      return V(0);
    }
  }
};

template <>
const TypeInfo& PoseValue<bool>::StaticType();
template <>
const TypeInfo& PoseValue<glm::vec3>::StaticType();
template <>
const TypeInfo& PoseValue<glm::quat>::StaticType();

}  // namespace engine
