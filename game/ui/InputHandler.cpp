/*
 * Turns presses, drags and releases on the input surface into calls on the current
 * GameplayManager. Each event first checks whether the joystick's object is active, then either
 * drives the widget or updates the drag flags. Deflections take a separate path: the axis slot
 * calls OnJoystickChanged, which stores the value and passes it on. With no manager registered,
 * the handler's own state still changes.
 */
#include "game/ui/InputHandler.h"

#include <fmt/format.h>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Reflection.h"
#include "engine/ui/PointerEventData.h"
#include "game/race/GameplayManager.h"
#include "game/ui/UIJoystick.h"
#include "game/ui/VectorSlot.h"

namespace game {

const engine::TypeInfo& InputHandler::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<InputHandler>("InputHandler")
                                           .Field("joystick", &InputHandler::joystick)
                                           .Field("joystickAxis", &InputHandler::joystickAxis)
                                           .Build();
  return type;
}

// Goes through Joystick, so a missing widget makes every pointer event throw, even where only drag
// mode is wanted.
bool InputHandler::UseJoystick() const { return Joystick("UseJoystick").GetSceneObject().ActiveSelf(); }

void InputHandler::SetUseJoystick(bool useJoystick) {
  Joystick("SetUseJoystick").GetSceneObject().SetActive(useJoystick);
}

void InputHandler::OnFirstFrame() { joystickInitialPosition = Joystick("OnFirstFrame").GetTransform().Position(); }

void InputHandler::OnEnable() {
  if (VectorSlot* slot = joystickAxis.Get()) {
    // Remember which slot was subscribed to, so that OnDisable lets go of that one even if
    // `joystickAxis` has been set to another since.
    subscribedAxis = joystickAxis;
    axisToken = slot->onValueChanged.Subscribe([this](const glm::vec2& value) { OnJoystickChanged(value); });
  }
}

void InputHandler::OnDisable() {
  if (VectorSlot* slot = subscribedAxis.Get()) slot->onValueChanged.Unsubscribe(axisToken);
  subscribedAxis = nullptr;
  axisToken = 0;
}

void InputHandler::OnPointerDown(const engine::PointerEventData& eventData) {
  if (UseJoystick()) {
    UIJoystick& widget = Joystick("OnPointerDown");
    if (widget.Touching()) return;  // a second finger
    joystickAxes = glm::vec2(0.0f);
    // Move the widget under the finger before its own press handler runs, so that the handler
    // finds it in its new place.
    widget.GetTransform().SetPosition({eventData.pressPosition.x, eventData.pressPosition.y, 0.0f});
    widget.OnPointerDown(eventData);
    if (GameplayManager* manager = GameplayManager::Instance().Get()) manager->OnJoystickButton(true, joystickAxes);
    return;
  }
  isPointerDown = true;
  if (GameplayManager* manager = GameplayManager::Instance().Get()) manager->OnPointerDown(eventData);
}

void InputHandler::OnDrag(const engine::PointerEventData& eventData) {
  if (UseJoystick()) {
    Joystick("OnDrag").OnDrag(eventData);  // it follows only the finger that holds it
    return;
  }
  isDragging = true;
  if (GameplayManager* manager = GameplayManager::Instance().Get()) manager->OnDrag(eventData);
}

void InputHandler::OnPointerUp(const engine::PointerEventData& eventData) {
  if (UseJoystick()) {
    UIJoystick& widget = Joystick("OnPointerUp");
    if (!widget.Touching() || eventData.pointerId != widget.CurrentPointerId()) return;  // not the holding finger
    // The manager is told before the axes are cleared, so it gets the deflection at the moment of
    // release: a stick let go at (0.6, 0.8) reports that, not (0, 0).
    if (GameplayManager* manager = GameplayManager::Instance().Get()) manager->OnJoystickButton(false, joystickAxes);
    joystickAxes = glm::vec2(0.0f);
    widget.OnPointerUp(eventData);
    widget.GetTransform().SetPosition(joystickInitialPosition);
    return;
  }
  if (isDragging) {
    // This last drag carries the release position. OnDrag sets `isDragging` again, so the flag has
    // to be cleared after the call.
    OnDrag(eventData);
    isDragging = false;
  }
  isPointerDown = false;
  if (GameplayManager* manager = GameplayManager::Instance().Get()) manager->OnPointerUp(eventData);
}

void InputHandler::OnJoystickChanged(const glm::vec2& value) {
  joystickAxes = value;
  if (GameplayManager* manager = GameplayManager::Instance().Get()) manager->OnJoystickChanged(value);
}

// Both errors name the calling operation and the owner, and they tell a widget that was destroyed
// from one that was never set.
UIJoystick& InputHandler::Joystick(const char* operation) const {
  if (UIJoystick* widget = joystick.Get()) return *widget;
  if (joystick.Destroyed()) {
    throw engine::MissingReferenceError(
        fmt::format("InputHandler::{}(): {}: the joystick has been destroyed", operation, OwnerDescription()));
  }
  throw engine::NullReferenceError(
      fmt::format("InputHandler::{}(): {}: no joystick is set", operation, OwnerDescription()));
}

}  // namespace game
