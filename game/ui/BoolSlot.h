#pragma once

#include "engine/core/Event.h"
#include "engine/data/DataAsset.h"

namespace engine {
class TypeInfo;
}

namespace game {

// A shared on/off value that a widget publishes and other components listen to: every set notifies, also one that
// stores the value already held. Designer data, one file per slot: {"type": "BoolSlot"}. Main thread only.
class BoolSlot final : public engine::DataAsset {
 public:
  static const engine::TypeInfo& StaticType();

  // Raised with the new value by every SetValue; not stored.
  engine::Event<bool> onValueChanged;

  bool Value() const { return value; }
  void SetValue(bool newValue);

 private:
  bool value = false;
};

}  // namespace game
