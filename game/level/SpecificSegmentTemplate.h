#pragma once

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/data/Template.h"

namespace engine {
class TypeInfo;
}

namespace game {

// A segment template pinned to one position of a level: {"index": 0, "template": {"asset": "segments/start.json"}}.
struct SpecificSegmentTemplate {
  static const engine::TypeInfo& StaticType();

  std::int32_t index = 0;                   // position in the level, from 0; unique within its list
  engine::Ref<engine::Template> template_;  // "template" in designer data (a keyword here)
};

}  // namespace game
