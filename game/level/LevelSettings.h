#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/DataAsset.h"
#include "engine/data/Template.h"
#include "game/level/TutorialType.h"

namespace game {

// One kind of level: how many segments it has and the templates they are made from, some pinned to positions, the
// rest drawn at random from a pool.
//
//   {"type": "LevelSettings", "segmentsNumber": 2, "tutorial": "None",
//    "segmentsTemplates": [{"asset": "segments/a.json"}, {"asset": "segments/b.json"}],
//    "specificSegmentsTemplates": [{"index": 0, "template": {"asset": "segments/start.json"}}]}
//
// Designers keep: segmentsNumber >= 0, pinned indices distinct, and at least as many pool entries as there are
// positions without a pinned template.
class LevelSettings : public engine::DataAsset {
 public:
  // A segment template pinned to one position of a level: {"index": 0, "template": {"asset": "segments/start.json"}}.
  struct SpecificSegmentTemplate {
    static const engine::TypeInfo& StaticType();

    std::int32_t index = 0;                   // position in the level, from 0; unique within its list
    engine::Ref<engine::Template> template_;  // "template" in designer data (a keyword here)
  };

  static const engine::TypeInfo& StaticType();

  std::int32_t segmentsNumber = 0;                                 // segments per level of this kind
  TutorialType tutorial = TutorialType::None;                      // not read by the game
  std::vector<engine::Ref<engine::Template>> segmentsTemplates;    // pool; each entry used at most once per level
  std::vector<SpecificSegmentTemplate> specificSegmentsTemplates;  // templates pinned to positions

  // segmentsNumber templates in level order. Every position without a pinned template draws once from the shared
  // random generator, in ascending order, an integer in [0, entries left in the pool); the drawn entry leaves the
  // pool. Pinned indices outside 0 … segmentsNumber − 1 are never used. Keeps no state between calls.
  //
  // Fails on data that breaks the rules above: InvalidOperationError for an index pinned twice (before anything is
  // drawn) and for a negative segmentsNumber; NullReferenceError when a position needs a draw and the pool is
  // empty in the data; IndexOutOfRangeError, after the draw, when the pool has run out.
  std::vector<engine::Ref<engine::Template>> ChooseSegmentsTemplates() const;
};

}  // namespace game
