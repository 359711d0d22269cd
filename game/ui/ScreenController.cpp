/*
 * Shows or hides a screen by setting its scene object's active flag. It keeps no state of its own,
 * so repeating a call sets the same flag again.
 */
#include "game/ui/ScreenController.h"

#include "engine/core/SceneObject.h"
#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& ScreenController::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<ScreenController>("ScreenController").Build();
  return type;
}

void ScreenController::Show() { GetSceneObject().SetActive(true); }

void ScreenController::Hide() { GetSceneObject().SetActive(false); }

}  // namespace game
