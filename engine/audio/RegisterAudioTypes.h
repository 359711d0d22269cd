#pragma once

namespace engine {

class TypeRegistry;

// The music score asset, for designer data.
void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace engine
