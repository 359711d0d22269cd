#pragma once

#include "engine/core/Component.h"

namespace engine {
class TypeInfo;
}

namespace game {

// Base of the full screens, a component on the screen's root object. A screen is shown by activating its object
// and hidden by deactivating it; the UIManager decides which screens are open.
//
// The screens' layouts and buttons are UI elements below that object; each screen subscribes its own buttons'
// clicks to its handlers while it is switched on.
class ScreenController : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType();

  // Activates the screen's object (its own flag; an inactive parent keeps it unseen).
  virtual void Show();
  // Deactivates the screen's object, which also ends its routines.
  virtual void Hide();

 protected:
  // Only the screens derived from it are made, in code or from designer data.
  ScreenController() = default;
};

}  // namespace game
