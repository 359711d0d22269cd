/*
 * Adds the screens, input components, editor rows and sound manager to the given registry, one
 * call for each type. The calls keep bases ahead of the types derived from them, as with
 * ScreenController before MainScreen.
 */
#include "game/ui/RegisterUiTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/ui/BoolSlot.h"
#include "game/ui/BoolValue.h"
#include "game/ui/CameraController.h"
#include "game/ui/InGameScreen.h"
#include "game/ui/InputHandler.h"
#include "game/ui/LoseScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/NumberValue.h"
#include "game/ui/PropertyValueBase.h"
#include "game/ui/ResultScreen.h"
#include "game/ui/ScreenController.h"
#include "game/ui/SliderFloatValue.h"
#include "game/ui/SoundManager.h"
#include "game/ui/TutorialHand.h"
#include "game/ui/UIConfigurator.h"
#include "game/ui/UIJoystick.h"
#include "game/ui/UIManager.h"
#include "game/ui/Vector3Value.h"
#include "game/ui/VectorSlot.h"
#include "game/ui/WinScreen.h"
#include "game/ui/WorldPositionUIFollower.h"

namespace game {

void RegisterUiTypes(engine::TypeRegistry& registry) {
  registry.Register<ScreenController>();
  registry.Register<MainScreen>();
  registry.Register<InGameScreen>();
  // Comes before WinScreen and LoseScreen; LoseScreen names it as its base.
  registry.Register<ResultScreen>();
  registry.Register<WinScreen>();
  registry.Register<LoseScreen>();
  registry.Register<UIManager>();
  registry.Register<InputHandler>();
  registry.Register<UIJoystick>();
  registry.Register<TutorialHand>();
  registry.Register<WorldPositionUIFollower>();
  registry.Register<CameraController>();
  registry.Register<VectorSlot>();
  registry.Register<BoolSlot>();
  registry.Register<UIConfigurator>();
  // Comes before the value rows, whose type descriptions name it as their base.
  registry.Register<PropertyValueBase>();
  registry.Register<BoolValue>();
  // IntValue and FloatValue are aliases for two instantiations of NumberValue, so each needs its
  // own call.
  registry.Register<IntValue>();
  registry.Register<FloatValue>();
  registry.Register<SliderFloatValue>();
  registry.Register<Vector3Value>();
  // A plain component rather than a screen or row, registered under the name its designer data
  // uses.
  registry.Register<SoundManager>();
}

}  // namespace game
