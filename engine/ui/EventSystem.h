#pragma once

#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class Canvas;
class InputField;
class SceneObject;
class Transform;

// Delivers pointers (the mouse and touches) and typed text to the UI elements of the engine's canvases. The
// platform calls it during the Input phase of a frame with screen pixels (origin bottom-left); tests and tools
// may call it at any time. Each call dispatches at once, after the canvases have taken in the Screen's present
// size. Made on first use per engine; main thread only.
//
// Rules:
// - Hits: an element is hit where a raycast-target Graphic (Image, Text) that is active and enabled covers the
//   point. Canvases are tried topmost first (CanvasList); inside one the last element drawn wins: children after
//   their parent, later siblings after earlier ones. An enabled CanvasGroup that does not block raycasts takes its
//   whole subtree out.
// - A press goes to the element that takes it: from the topmost hit up to its canvas, the first object with an
//   active and enabled pointer handler (PointerDownHandler, DragHandler, PointerUpHandler, PointerClickHandler).
//   A hit with no such object on the way up takes the press for no one, so a plain panel blocks what lies below.
// - That element keeps the pointer until it is lifted: once the pointer is more than DragThreshold() pixels from
//   where it went down, each move that changes its position is an OnDrag; the release is an OnPointerUp wherever
//   it happens, then an OnPointerClick if the element that would take a press at the release point is the same.
// - Each pointer id is tracked on its own, so several touches press, drag and release different elements at
//   once. A press for a pointer already down, and moves or releases of a pointer that is not, are ignored.
// - Handlers are called in the order of their components; an error one throws is reported
//   (ReportUnhandledError) and the dispatch goes on. An element destroyed meanwhile hears nothing more.
// - A press anywhere but on the focused InputField ends its edit before the press is delivered.
// - Before the click handlers of a click, onClick is raised with the clicked element, as it stands before the
//   click changes anything; an error a subscriber throws is reported and the dispatch goes on.
//
// The dispatch itself allocates nothing for a move, and nothing for a press or a release once as many pointers
// have been down together before (handlers may allocate on their own).
class EventSystem final : public EngineSystem {
 public:
  explicit EventSystem(Engine& engine);
  ~EventSystem() override;

  static constexpr float kDefaultDragThreshold = 10.0f;  // pixels

  // Every click on an element that takes presses, before its own handlers (the game's click sound listens here).
  Event<SceneObject&> onClick;
  float DragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(float pixels);  // >= 0 and finite, else InvalidOperationError

  void PointerDown(int pointerId, const glm::vec2& screenPoint);
  void PointerMove(int pointerId, const glm::vec2& screenPoint);
  void PointerUp(int pointerId, const glm::vec2& screenPoint);

  bool IsPointerDown(int pointerId) const;
  // The element that took the press of a pointer that is down; nullptr otherwise, for a press that went to no one,
  // or when the element was destroyed.
  SceneObject* PressedElement(int pointerId) const;

  // The object of the topmost raycast target at a screen point, or nullptr.
  SceneObject* RaycastAt(const glm::vec2& screenPoint);
  // The element that a press at the point would go to, or nullptr.
  SceneObject* PressTargetAt(const glm::vec2& screenPoint);

  // Text input: the focused field, which gets typed text.
  InputField* FocusedField() const { return focused_.Get(); }
  // Ends the edit of the field that had the focus (its onEditEnded) and focuses `field`, if it is interactable;
  // nullptr only ends the edit.
  void SetFocusedField(InputField* field);
  // UTF-8 typed by the player, added to the end of the focused field while it is interactable.
  void TextInput(std::string_view utf8);
  // Removes the focused field's last character.
  void DeleteBackward();
  // Ends the focused field's edit (the player pressed enter).
  void Submit() { SetFocusedField(nullptr); }

 private:
  struct Pointer {
    bool down = false;
    Ref<SceneObject> element;
    PointerEventData data;
  };

  void OnComponentStopped(Component& component) override;

  Pointer* Find(int pointerId);
  const Pointer* Find(int pointerId) const;
  // The topmost hit at the point, with the root object of its canvas.
  SceneObject* Raycast(const glm::vec2& screenPoint, const Transform*& canvasRoot);
  void Walk(const Transform& transform, const glm::vec2& screenPoint, SceneObject*& hit) const;
  template <class Handler, class Call>
  void Deliver(const Ref<SceneObject>& element, const PointerEventData& data, Call call);

  Engine& engine_;
  float dragThreshold_ = kDefaultDragThreshold;
  std::vector<Pointer> pointers_;  // slots stay for reuse once their pointer is lifted
  Ref<InputField> focused_;
};

}  // namespace engine
