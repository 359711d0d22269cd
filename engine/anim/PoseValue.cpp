/*
 * Builds the reflection data of the three pose types, which differ only in name and value type.
 */
#include "engine/anim/PoseValue.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// Both designer-data keys are set here once, so a change reaches all three types.
template <class V>
TypeInfo MakeType(const char* name) {
  return TypeInfo::Builder<PoseValue<V>>(name)
      .Field("object", &PoseValue<V>::object)
      .Field("value", &PoseValue<V>::value)
      .Build();
}

}  // namespace

template <>
const TypeInfo& PoseValue<bool>::StaticType() {
  // Each specialization keeps its own static, built on the first call.
  static const TypeInfo type = MakeType<bool>("ActivePose");
  return type;
}

template <>
const TypeInfo& PoseValue<glm::vec3>::StaticType() {
  static const TypeInfo type = MakeType<glm::vec3>("VectorPose");
  return type;
}

template <>
const TypeInfo& PoseValue<glm::quat>::StaticType() {
  static const TypeInfo type = MakeType<glm::quat>("RotationPose");
  return type;
}

}  // namespace engine
