/*
 * Describes an animation parameter to the reflection system and gives its types the lower-case
 * names used in messages.
 */
#include "engine/anim/AnimationParameter.h"

#include "engine/data/EnumInfo.h"
#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& AnimationParameter::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<AnimationParameter>("AnimationParameter")
                                   .Field("name", &AnimationParameter::name)
                                   .Field("type", &AnimationParameter::type)
                                   .Field("defaultBool", &AnimationParameter::defaultBool)
                                   .Field("defaultFloat", &AnimationParameter::defaultFloat)
                                   .Build();
  return type;
}

// The argument's value plays no part; its pointer type selects this overload.
const EnumInfo& ReflectEnum(AnimationParameter::Type*) {
  // The numbers follow the order of the enumerators in Type and must be changed together with it.
  static const EnumInfo info{"AnimationParameter.Type", {{"Bool", 0}, {"Float", 1}, {"Trigger", 2}}};
  return info;
}

const char* ParameterTypeName(AnimationParameter::Type type) {
  switch (type) {
    case AnimationParameter::Type::Bool:
      return "bool";
    case AnimationParameter::Type::Float:
      return "float";
    case AnimationParameter::Type::Trigger:
      return "trigger";
  }
  // A fallback for a value outside the enumerators, so that messages get a printable string.
  return "unknown";
}

}  // namespace engine
