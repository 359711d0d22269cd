#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/data/DataAsset.h"

namespace engine {
class TypeInfo;
}

namespace game {

// A shared 2-component value that a widget publishes and other components listen to: every set notifies, also one
// that stores the value already held. Designer data, one file per slot: {"type": "VectorSlot"}. Main thread only.
class VectorSlot final : public engine::DataAsset {
 public:
  static const engine::TypeInfo& StaticType();

  // Raised with the new value by every SetValue; not stored.
  engine::Event<const glm::vec2&> onValueChanged;

  const glm::vec2& Value() const { return value; }
  void SetValue(const glm::vec2& newValue);

 private:
  glm::vec2 value{0.0f};
};

}  // namespace game
