/*
 * Builds the type description that ties the designer data keys "index" and "template" to the
 * struct's members, once on the first call, and returns that same object afterwards.
 */
#include "game/level/SpecificSegmentTemplate.h"

#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& SpecificSegmentTemplate::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<SpecificSegmentTemplate>("SpecificSegmentTemplate")
                                           .Field("index", &SpecificSegmentTemplate::index)
                                           .Field("template", &SpecificSegmentTemplate::template_)
                                           .Build();
  return type;
}

}  // namespace game
