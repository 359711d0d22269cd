/*
 * Describes a transition condition to the reflection system: its three data fields and the names
 * its mode goes by in data.
 */
#include "engine/anim/AnimationCondition.h"

#include "engine/data/EnumInfo.h"
#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& AnimationCondition::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<AnimationCondition>("AnimationCondition")
                                   .Field("parameter", &AnimationCondition::parameter)
                                   .Field("mode", &AnimationCondition::mode)
                                   .Field("threshold", &AnimationCondition::threshold)
                                   .Build();
  return type;
}

const EnumInfo& ReflectEnum(AnimationCondition::Mode*) {
  // The numbers must match the order of the enumerators in Mode, so a new mode needs an entry here
  // too.
  static const EnumInfo info{"AnimationCondition.Mode", {{"True", 0}, {"False", 1}, {"Greater", 2}, {"Less", 3}}};
  return info;
}

}  // namespace engine
