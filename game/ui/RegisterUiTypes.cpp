#include "game/ui/RegisterUiTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/ui/InGameScreen.h"
#include "game/ui/InputHandler.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/ScreenController.h"
#include "game/ui/UIJoystick.h"
#include "game/ui/UIManager.h"
#include "game/ui/WinScreen.h"

namespace game {

void RegisterUiTypes(engine::TypeRegistry& registry) {
  registry.Register<ScreenController>();
  registry.Register<MainScreen>();
  registry.Register<InGameScreen>();
  registry.Register<WinScreen>();
  registry.Register<LoseScreen>();
  registry.Register<UIManager>();
  registry.Register<InputHandler>();
  registry.Register<UIJoystick>();
}

}  // namespace game
