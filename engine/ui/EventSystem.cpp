/*
 * Turns pointer and text calls into handler calls on UI elements. A press finds its element by a
 * hit test over the canvases and a climb to the nearest handler, and is stored in a pointer slot;
 * moves and the release look the slot up by id and go to the stored element, wherever the pointer
 * is. Text goes to the focused field instead. Handlers run inside these calls and may call back
 * in, so slots and focus are brought up to date first and the dispatch works on copies.
 */
#include "engine/ui/EventSystem.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasList.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

constexpr std::size_t kUsualPointers = 10;  // fingers

bool HasPointerHandler(const SceneObject& object) {
  for (const auto& owned : object.Components()) {
    // The handler interfaces do not derive from Component, so only a run-time cast across the
    // object can find them.
    const Component* component = owned.get();
    if (!component->IsActiveAndEnabled()) continue;
    if (dynamic_cast<const PointerDownHandler*>(component) || dynamic_cast<const DragHandler*>(component) ||
        dynamic_cast<const PointerUpHandler*>(component) || dynamic_cast<const PointerClickHandler*>(component)) {
      return true;
    }
  }
  return false;
}

// Runs a handler of the engine's or the game's; what it throws is reported, as a lifecycle step's would be.
template <class F>
void Guarded(const Component& component, F&& call) {
  try {
    call();
  } catch (...) {
    ReportUnhandledError(component.OwnerDescription(), std::current_exception());
  }
}

}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) { pointers_.reserve(kUsualPointers); }

EventSystem::~EventSystem() = default;

void EventSystem::SetDragThreshold(float pixels) {
  // Written as a negated >= so that NaN, which fails every comparison, is refused too; isfinite
  // then catches infinity.
  if (!(pixels >= 0.0f) || !std::isfinite(pixels)) {
    throw InvalidOperationError(
        fmt::format("EventSystem::SetDragThreshold(): {} is not a distance >= 0 in pixels", pixels));
  }
  dragThreshold_ = pixels;
}

EventSystem::Pointer* EventSystem::Find(int pointerId) {
  for (Pointer& pointer : pointers_) {
    // A lifted pointer's slot keeps its old id, so the id alone would match a pointer that is no
    // longer down.
    if (pointer.down && pointer.data.pointerId == pointerId) return &pointer;
  }
  return nullptr;
}

const EventSystem::Pointer* EventSystem::Find(int pointerId) const {
  return const_cast<EventSystem*>(this)->Find(pointerId);
}

bool EventSystem::IsPointerDown(int pointerId) const { return Find(pointerId) != nullptr; }

SceneObject* EventSystem::PressedElement(int pointerId) const {
  const Pointer* pointer = Find(pointerId);
  return pointer ? pointer->element.Get() : nullptr;
}

// Visits parents before children and lets each later hit overwrite `hit`, which leaves the last
// element drawn. A parent that is missed does not stop the walk, so a child reaching outside its
// parent's rectangle can still be hit.
void EventSystem::Walk(const Transform& transform, const glm::vec2& screenPoint, SceneObject*& hit) const {
  SceneObject& object = transform.GetSceneObject();
  if (!object.ActiveInHierarchy()) return;
  // Groups get a pass of their own because one may come after a Graphic in the component list and
  // must still rule it out.
  for (const auto& owned : object.Components()) {
    const auto* group = dynamic_cast<const CanvasGroup*>(owned.get());
    if (group && group->IsActiveAndEnabled() && !group->BlocksRaycasts()) return;
  }
  for (const auto& owned : object.Components()) {
    const auto* graphic = dynamic_cast<const Graphic*>(owned.get());
    if (!graphic || !graphic->IsActiveAndEnabled() || !graphic->RaycastTarget()) continue;
    const RectTransform* rect = graphic->GetRectTransform();
    if (rect && rect->ContainsScreenPoint(screenPoint, nullptr)) {
      hit = &object;
      break;
    }
  }
  const auto& children = transform.Children();
  for (std::size_t i = 0; i < children.size(); ++i) Walk(*children[i], screenPoint, hit);
}

SceneObject* EventSystem::Raycast(const glm::vec2& screenPoint, const Transform*& canvasRoot) {
  const auto& canvases = engine_.GetSystem<CanvasList>().InDrawOrder();
  // Counts down from the topmost canvas without the unsigned index wrapping: with three canvases i
  // is 2, 1, 0, and an empty list skips the body. The first canvas with a hit ends the search, so
  // lower ones are not walked.
  for (std::size_t i = canvases.size(); i-- > 0;) {
    SceneObject* hit = nullptr;
    Walk(canvases[i]->GetTransform(), screenPoint, hit);
    if (hit) {
      canvasRoot = &canvases[i]->GetTransform();
      return hit;
    }
  }
  canvasRoot = nullptr;
  return nullptr;
}

SceneObject* EventSystem::RaycastAt(const glm::vec2& screenPoint) {
  // A call can come between two Input phases, when the canvases may not yet have taken in a new
  // Screen size.
  engine_.GetSystem<CanvasList>().RefreshAll();
  const Transform* canvasRoot = nullptr;
  return Raycast(screenPoint, canvasRoot);
}

SceneObject* EventSystem::PressTargetAt(const glm::vec2& screenPoint) {
  engine_.GetSystem<CanvasList>().RefreshAll();
  const Transform* canvasRoot = nullptr;
  SceneObject* hit = Raycast(screenPoint, canvasRoot);
  for (const Transform* t = hit ? &hit->GetTransform() : nullptr; t != nullptr; t = t->Parent()) {
    // Tested before the root check below, so the canvas object itself can take the press, while
    // anything above it cannot.
    if (HasPointerHandler(t->GetSceneObject())) return &t->GetSceneObject();
    if (t == canvasRoot) break;
  }
  return nullptr;
}

template <class Handler, class Call>
void EventSystem::Deliver(const Ref<SceneObject>& element, const PointerEventData& data, Call call) {
  SceneObject* object = element.Get();
  // Index walk, re-reading the object: a handler may add components, or destroy the element.
  for (std::size_t i = 0; object && i < object->Components().size(); ++i) {
    Component* component = object->Components()[i].get();
    // Checked at each component's turn, not up front, so one that an earlier handler switched off
    // is skipped.
    if (!component->IsActiveAndEnabled()) continue;
    auto* handler = dynamic_cast<Handler*>(component);
    if (!handler) continue;
    Guarded(*component, [&] { call(*handler, data); });
    object = element.Get();
  }
}

void EventSystem::PointerDown(int pointerId, const glm::vec2& screenPoint) {
  if (Find(pointerId)) return;
  SceneObject* target = PressTargetAt(screenPoint);
  // Compares the press target, not the raw hit, so pressing a child of the field that has no
  // handler of its own keeps the edit going.
  if (InputField* field = focused_.Get(); field && &field->GetSceneObject() != target) {
    SetFocusedField(nullptr);
    target = PressTargetAt(screenPoint);  // ending the edit may have changed the layout
  }
  Pointer* pointer = nullptr;
  // The slot is chosen only after the edit has ended: an onEditEnded handler may press another
  // pointer, and growing the vector would leave an earlier slot pointer dangling.
  for (Pointer& slot : pointers_) {
    if (!slot.down) {
      pointer = &slot;
      break;
    }
  }
  if (!pointer) pointer = &pointers_.emplace_back();
  pointer->down = true;
  pointer->element = Ref<SceneObject>(target);
  pointer->data.pointerId = pointerId;
  pointer->data.pressPosition = screenPoint;
  pointer->data.position = screenPoint;
  pointer->data.delta = glm::vec2(0.0f);
  pointer->data.pressCamera.Reset();  // overlay canvases only, seen through no camera
  pointer->data.dragging = false;
  // Copies: a handler may press another pointer, which can move the slots.
  const Ref<SceneObject> element = pointer->element;
  const PointerEventData data = pointer->data;
  Deliver<PointerDownHandler>(element, data,
                              [](PointerDownHandler& h, const PointerEventData& e) { h.OnPointerDown(e); });
}

void EventSystem::PointerMove(int pointerId, const glm::vec2& screenPoint) {
  Pointer* pointer = Find(pointerId);
  if (!pointer) return;
  engine_.GetSystem<CanvasList>().RefreshAll();
  PointerEventData& data = pointer->data;
  // Must come before `position` is overwritten, as it measures from the previous event.
  data.delta = screenPoint - data.position;
  data.position = screenPoint;
  if (!data.dragging) {
    const glm::vec2 fromPress = screenPoint - data.pressPosition;
    // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100 and is
    // not yet a drag; (7, 8) gives 113 and is. Position and delta are already stored by then, so
    // the first OnDrag carries the last step only; the whole way is position minus pressPosition.
    if (glm::dot(fromPress, fromPress) <= dragThreshold_ * dragThreshold_) return;
    // Stays set until the next press, so coming back within the threshold does not end the drag.
    data.dragging = true;
  } else if (data.delta == glm::vec2(0.0f)) {
    return;
  }
  const Ref<SceneObject> element = pointer->element;
  const PointerEventData copy = data;
  Deliver<DragHandler>(element, copy, [](DragHandler& h, const PointerEventData& e) { h.OnDrag(e); });
}

void EventSystem::PointerUp(int pointerId, const glm::vec2& screenPoint) {
  Pointer* pointer = Find(pointerId);
  if (!pointer) return;
  // A copy, since the slot is freed below and a handler may reuse it for a new press.
  PointerEventData data = pointer->data;
  data.delta = screenPoint - data.position;
  data.position = screenPoint;
  const Ref<SceneObject> element = std::move(pointer->element);
  // The pointer is up before any handler runs, so a handler sees the state after the release.
  pointer->down = false;
  pointer->element.Reset();
  pointer->data.pressCamera.Reset();
  Deliver<PointerUpHandler>(element, data, [](PointerUpHandler& h, const PointerEventData& e) { h.OnPointerUp(e); });
  // Looked up after the OnPointerUp handlers, so what they moved or switched off counts. The null
  // test matters: a press that went to no one, released over nothing, would otherwise compare
  // equal and dereference null. Dragging is not considered, so a drag that ends on its own element
  // also clicks.
  if (element && PressTargetAt(screenPoint) == element.Get()) {
    try {
      onClick.Invoke(*element);
    } catch (...) {
      ReportUnhandledError("EventSystem::onClick", std::current_exception());
    }
    Deliver<PointerClickHandler>(element, data,
                                 [](PointerClickHandler& h, const PointerEventData& e) { h.OnPointerClick(e); });
  }
}

void EventSystem::SetFocusedField(InputField* field) {
  InputField* previous = focused_.Get();
  // Pressing the focused field again must not end its edit.
  if (previous == field && field) return;
  // Cleared before onEditEnded is raised, so its handler sees no focus and a nested call cannot
  // end the same edit twice.
  focused_.Reset();
  if (previous) {
    Guarded(*previous, [&] { previous->onEditEnded.Invoke(previous->GetText()); });
  }
  // A field that is not interactable leaves the focus empty, though the previous edit has ended.
  if (field && field->IsInteractable()) focused_ = Ref<InputField>(field);
}

void EventSystem::TextInput(std::string_view utf8) {
  InputField* field = focused_.Get();
  // Asked for each input, as a field can stop being interactable while it keeps the focus.
  if (!field || !field->IsInteractable()) return;
  Guarded(*field, [&] { field->Append(utf8); });
}

void EventSystem::DeleteBackward() {
  InputField* field = focused_.Get();
  if (!field || !field->IsInteractable()) return;
  Guarded(*field, [&] { field->DeleteLastCharacter(); });
}

void EventSystem::OnComponentStopped(Component& component) {
  // Drops the focus directly, because SetFocusedField would raise onEditEnded on a component that
  // is stopping.
  if (focused_.Get() == &component) focused_.Reset();
}

}  // namespace engine
