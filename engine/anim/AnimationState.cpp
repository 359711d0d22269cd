/*
 * Describes an animation state to the reflection system: its name and one list of posed objects
 * for each of four channels.
 */
#include "engine/anim/AnimationState.h"

#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& AnimationState::StaticType() {
  // Built at the first call and shared by later ones, so the returned reference stays valid.
  static const TypeInfo type = TypeInfo::Builder<AnimationState>("AnimationState")
                                   .Field("name", &AnimationState::name)
                                   .Field("active", &AnimationState::active)
                                   .Field("position", &AnimationState::position)
                                   .Field("rotation", &AnimationState::rotation)
                                   .Field("scale", &AnimationState::scale)
                                   .Build();
  return type;
}

}  // namespace engine
