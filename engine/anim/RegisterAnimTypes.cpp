/*
 * Registers the animation graph and the three animation components with the given registry;
 * AnimationTransition and the PoseValue types are not registered here.
 */
#include "engine/anim/RegisterAnimTypes.h"

#include "engine/anim/AnimationGraph.h"
#include "engine/anim/AnimationStateMachine.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/anim/TweenComponent.h"
#include "engine/data/TypeRegistry.h"

namespace engine {

void RegisterAnimTypes(TypeRegistry& registry) {
  registry.Register<AnimationGraph>();
  registry.Register<AnimationStateMachine>();
  registry.Register<ParticleEmitter>();
  registry.Register<TweenComponent>();
}

}  // namespace engine
