/*
 * Registers the designer fields of a level kind and turns them into a concrete list of segment
 * templates. The choice works on local copies of the pool and the pins, so the asset stays
 * unchanged. Pins are indexed first; then positions are filled from 0 upwards, each from its pin
 * or else by a draw without replacement.
 */
#include "game/level/LevelSettings.h"

#include <fmt/format.h>

#include <optional>
#include <unordered_map>

#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/data/Reflection.h"
#include "game/level/AssetLabel.h"

namespace game {

const engine::TypeInfo& LevelSettings::SpecificSegmentTemplate::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<SpecificSegmentTemplate>("SpecificSegmentTemplate")
                                           .Field("index", &SpecificSegmentTemplate::index)
                                           .Field("template", &SpecificSegmentTemplate::template_)
                                           .Build();
  return type;
}

const engine::TypeInfo& LevelSettings::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<LevelSettings>("LevelSettings")
          .Base<engine::DataAsset>()
          .Field("segmentsNumber", &LevelSettings::segmentsNumber)
          .Field("tutorial", &LevelSettings::tutorial)
          .Field("segmentsTemplates", &LevelSettings::segmentsTemplates)
          .Field("specificSegmentsTemplates", &LevelSettings::specificSegmentsTemplates)
          .Build();
  return type;
}

std::vector<engine::Ref<engine::Template>> LevelSettings::ChooseSegmentsTemplates() const {
  using TemplateRef = engine::Ref<engine::Template>;
  // Unset means the data has no pool at all, which is kept apart from a pool that draws have
  // emptied: the two cases raise different errors below.
  std::optional<std::vector<TemplateRef>> pool;
  if (!segmentsTemplates.empty()) pool = segmentsTemplates;

  std::optional<std::unordered_map<std::int32_t, TemplateRef>> pinned;
  if (!specificSegmentsTemplates.empty()) {
    pinned.emplace();
    for (const SpecificSegmentTemplate& specific : specificSegmentsTemplates) {
      if (!pinned->emplace(specific.index, specific.template_).second) {
        throw engine::InvalidOperationError(
            fmt::format("LevelSettings::ChooseSegmentsTemplates(): {}: specificSegmentsTemplates: index {} is pinned "
                        "more than once",
                        AssetLabel(*this), specific.index));
      }
    }
  }

  // Tested before the cast below, which would turn a negative count into an enormous size.
  if (segmentsNumber < 0) {
    throw engine::InvalidOperationError(
        fmt::format("LevelSettings::ChooseSegmentsTemplates(): {}: segmentsNumber is {}; it cannot be negative",
                    AssetLabel(*this), segmentsNumber));
  }
  std::vector<TemplateRef> result(static_cast<std::size_t>(segmentsNumber));

  for (std::int32_t i = 0; i < segmentsNumber; ++i) {
    if (pinned) {
      // A pinned position uses up no random number, so adding or removing a pin changes which draw
      // later positions get for the same seed.
      if (auto it = pinned->find(i); it != pinned->end()) {
        result[i] = it->second;
        continue;
      }
    }
    if (!pool) {
      throw engine::NullReferenceError(
          fmt::format("LevelSettings::ChooseSegmentsTemplates(): {}: position {} has no pinned template and "
                      "segmentsTemplates is empty",
                      AssetLabel(*this), i));
    }
    const int k = engine::Random::Range(0, static_cast<int>(pool->size()));
    // With entries left, k is below the size. On a drained pool the size is 0, so a k of 0 is
    // caught here before it is used as an index.
    if (k >= static_cast<int>(pool->size())) {
      throw engine::IndexOutOfRangeError(fmt::format(
          "LevelSettings::ChooseSegmentsTemplates(): {}: position {} has no pinned template and all {} entries of "
          "segmentsTemplates are used by earlier positions",
          AssetLabel(*this), i, segmentsTemplates.size()));
    }
    result[i] = (*pool)[k];
    // From [a, b, c] a draw of 1 takes b and leaves [a, c]. Erasing keeps the order of the rest;
    // filling the gap with the last entry instead would change the levels that existing seeds
    // give.
    pool->erase(pool->begin() + k);
  }
  return result;
}

}  // namespace game
