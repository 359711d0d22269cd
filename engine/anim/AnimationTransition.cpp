/*
 * Describes AnimationTransition to the reflection system by tying each designer-data key to the
 * member it fills.
 */
#include "engine/anim/AnimationTransition.h"

#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& AnimationTransition::StaticType() {
  // Built on the first call and shared afterwards; renaming a key here breaks graphs that already
  // use it.
  static const TypeInfo type = TypeInfo::Builder<AnimationTransition>("AnimationTransition")
                                   .Field("from", &AnimationTransition::from)
                                   .Field("to", &AnimationTransition::to)
                                   .Field("conditions", &AnimationTransition::conditions)
                                   .Field("duration", &AnimationTransition::duration)
                                   .Build();
  return type;
}

}  // namespace engine
