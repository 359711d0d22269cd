#pragma once

#include "engine/core/Component.h"

namespace engine {
class TypeInfo;
}

namespace game {

// Marks the finish. A racer touching a trigger volume on an object that has a Goal, or whose parent or any further
// ancestor has one, has finished: {"name": "Goal", "components": [{"type": "Goal"}], "children": [
// {"name": "Line", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 3, 1]}]}]}.
class Goal : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();
};

}  // namespace game
