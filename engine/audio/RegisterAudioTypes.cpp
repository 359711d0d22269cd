/*
 * Makes MusicScore known to the type registry that the caller passes in.
 */
#include "engine/audio/RegisterAudioTypes.h"

#include "engine/audio/MusicScore.h"
#include "engine/data/TypeRegistry.h"

namespace engine {

void RegisterAudioTypes(TypeRegistry& registry) { registry.Register<MusicScore>(); }

}  // namespace engine
