/*
 * Checks that the input handler keeps no mode of its own: asking for the mode reads the joystick
 * widget's active flag, and setting the mode writes it. The first test goes through the
 * combinations of an active or inactive canvas and widget, the second through a joystick that is
 * unset or destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "game/ui/InputHandler.h"
#include "game/ui/UIJoystick.h"

namespace game {
namespace {

using engine::Engine;

// The input surface and the joystick widget side by side on a canvas, as the game scene has them.
class InputHandlerTest : public testing::Test {
 protected:
  // No axis slot is set on the handler here, so JoystickAxes has to give (0, 0) without one.
  InputHandlerTest() {
    input = &engine.CreateObject("Input", &canvas.GetTransform()).AddComponent<InputHandler>();
    joystick = &engine.CreateObject("Joystick", &canvas.GetTransform()).AddComponent<UIJoystick>();
    input->joystick = joystick;
  }

  engine::SceneObject& Widget() const { return joystick->GetSceneObject(); }

  Engine engine;
  engine::SceneObject& canvas = engine.CreateObject("Canvas");
  InputHandler* input = nullptr;
  UIJoystick* joystick = nullptr;
};

TEST_F(InputHandlerTest, TheModeIsTheWidgetsOwnActiveFlag) {
  for (const bool canvasActive : {true, false}) {
    for (const bool widgetActive : {true, false}) {
      SCOPED_TRACE(std::string("canvas ") + (canvasActive ? "active" : "inactive") + ", widget " +
                   (widgetActive ? "active" : "inactive"));
      // The pass before may have left the canvas inactive; the widget's flag is always set under
      // an active canvas, which then takes the state of this pass.
      canvas.SetActive(true);
      Widget().SetActive(widgetActive);
      canvas.SetActive(canvasActive);
      EXPECT_EQ(input->UseJoystick(), widgetActive) << "its parents do not count";

      input->SetUseJoystick(!widgetActive);
      EXPECT_EQ(Widget().ActiveSelf(), !widgetActive);
      // Under an inactive canvas the two flags part: after SetUseJoystick(true) the mode is the
      // joystick although the widget is not active in the hierarchy.
      EXPECT_EQ(Widget().ActiveInHierarchy(), canvasActive && !widgetActive);
      EXPECT_EQ(input->UseJoystick(), !widgetActive);
    }
  }
  // Switching modes leaves the pointer state alone.
  EXPECT_FALSE(input->IsPointerDown());
  EXPECT_FALSE(input->IsDragging());
  EXPECT_EQ(input->JoystickAxes(), glm::vec2(0, 0));
}

TEST_F(InputHandlerTest, AMissingJoystickIsNamedInTheError) {
  struct Case {
    const char* label;
    bool destroy;
    const char* message;
  };
  // The order matters: destroying the widget cannot be undone, so the case without a joystick
  // comes first.
  for (const Case& c : {Case{"none", false, "InputHandler::UseJoystick(): Input (InputHandler): no joystick is set"},
                        Case{"destroyed", true,
                             "InputHandler::UseJoystick(): Input (InputHandler): the joystick has been destroyed"}}) {
    SCOPED_TRACE(c.label);
    if (c.destroy) {
      // The case before set the field to null. The reference has to be back before the widget is
      // destroyed, or the handler would report an unset joystick instead of a destroyed one.
      input->joystick = joystick;
      engine.DestroyImmediate(Widget());
    } else {
      input->joystick = nullptr;
    }
    try {
      (void)input->UseJoystick();
      ADD_FAILURE() << "no error";
    } catch (const engine::Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      // Compares in both directions: a destroyed joystick must give a MissingReferenceError, and
      // an unset one must give some other engine error.
      EXPECT_EQ(c.destroy, dynamic_cast<const engine::MissingReferenceError*>(&error) != nullptr);
    }
    EXPECT_THROW(input->SetUseJoystick(true), engine::Error);
  }
}

}  // namespace
}  // namespace game
