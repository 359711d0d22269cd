#pragma once

#include "engine/core/Component.h"

namespace engine {

class TypeInfo;

// Base of the widgets that react to pointers (Button, Toggle, Slider, InputField): they react only while
// IsInteractable(). A widget that does not react still takes the presses that land on it, so what lies below
// does not get them either.
class Widget : public Component {
 public:
  static const TypeInfo& StaticType();

  // The widget's own switch (default true).
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  // Its own switch is on, it is active and enabled, and every enabled CanvasGroup on its object and above lets
  // widgets react.
  bool IsInteractable() const;

 protected:
  Widget() = default;

 private:
  bool interactable_ = true;
};

}  // namespace engine
