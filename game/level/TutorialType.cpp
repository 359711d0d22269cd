/*
 * Gives designer data the enum's single name, None, with value 0.
 */
#include "game/level/TutorialType.h"

#include "engine/data/EnumInfo.h"

namespace game {

const engine::EnumInfo& ReflectEnum(TutorialType*) {
  static const engine::EnumInfo info{"TutorialType", {{"None", 0}}};
  return info;
}

}  // namespace game
