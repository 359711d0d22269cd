#pragma once

#include <array>
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Rect.h"

namespace engine {

class Camera;
class FieldProblems;
class TypeInfo;

// The rectangle of a UI element, placed and sized against its parent's rectangle. Units are the parent's local
// units: canvas units inside a canvas, which the canvas scales to screen pixels, so an element's world position
// on a screen-space overlay canvas is in screen pixels with the origin at the bottom-left.
//
// - anchorMin, anchorMax: fractions (0 to 1) of the parent's rectangle where the element's corners are tied; equal
//   anchors tie a point, different ones stretch the element with its parent.
// - pivot: fractions (0 to 1) of the element's own size; the object's position is the pivot's.
// - sizeOffset: the size beyond the distance between the anchors (the size itself for tied anchors).
// - anchorOffset: where the pivot sits from the anchor point (the anchors' span at the pivot's fractions).
//
// The object's transform holds the position: its local x and y are the anchor point plus anchorOffset, so
// moving the transform (Transform::SetPosition) moves the element, and AnchorOffset() reads it back. When
// this element's geometry changes (anchors, pivot, size, or its parent's rectangle), each child keeps its
// anchor offset and follows. The element is placed from anchorOffset when it is made; z, rotation and
// scale stay the transform's own. A parent without a RectTransform counts as a rectangle of size 0 at its origin.
//
// Designer data: {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
// "sizeOffset": [100, 100], "anchorOffset": [0, 0]}. Anchors and the pivot are checked when it is switched on.
class RectTransform : public Component {
 public:
  static const TypeInfo& StaticType();
  RectTransform();
  ~RectTransform() override;

  glm::vec2 AnchorMin() const { return anchorMin_; }
  glm::vec2 AnchorMax() const { return anchorMax_; }
  // Each component finite, min <= max; else InvalidOperationError and nothing changes.
  void SetAnchors(const glm::vec2& anchorMin, const glm::vec2& anchorMax);
  glm::vec2 Pivot() const { return pivot_; }
  void SetPivot(const glm::vec2& pivot);  // finite, else InvalidOperationError
  glm::vec2 SizeOffset() const { return sizeOffset_; }
  void SetSizeOffset(const glm::vec2& sizeOffset);  // finite, else InvalidOperationError
  // The element's size in its parent's units: the parent's size times the anchors' span, plus sizeOffset.
  glm::vec2 Size() const;
  // Sets sizeOffset so that Size() is `size`.
  void SetSize(const glm::vec2& size);

  // The pivot's offset from the anchor point, from the transform's local position.
  glm::vec2 AnchorOffset() const;
  // Moves the transform's local x and y; z stays.
  void SetAnchorOffset(const glm::vec2& position);

  // The element's rectangle in its own local units, relative to its pivot: from -pivot * size, Size() big.
  Rect LocalRect() const;
  // The rectangle's corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<glm::vec3, 4> WorldCorners() const;

  // The screen point in the element's local units (LocalRect()'s frame), where the ray through it meets the
  // element's plane. Without a camera (a screen-space overlay canvas) the ray runs along world z through the
  // point itself; with one it starts at the camera. False, with `local` untouched, when the ray runs along the
  // plane or meets it behind the camera.
  bool ScreenPointToLocal(const glm::vec2& screenPoint, const Camera* camera, glm::vec2& local) const;
  // The screen point falls inside LocalRect() (the minimum edges count, the maximum ones do not).
  bool ContainsScreenPoint(const glm::vec2& screenPoint, const Camera* camera) const;

 private:
  friend class Canvas;
  friend void CheckRectValues(const RectTransform& rect, FieldProblems& problems);

  // Places the object from anchorOffset_, the designer's value.
  void OnCreate() override;
  void OnEnable() override;

  // The parent's LocalRect(), or a rectangle of size 0 when the parent has none.
  Rect ParentRect() const;
  Rect LocalRectIn(const Rect& parentRect) const;
  glm::vec2 AnchorPointIn(const Rect& parentRect) const;
  // Changes this element's own geometry keeping its anchor offset; the children follow.
  template <class F>
  void ChangeGeometry(F&& change);
  // The parent's rectangle went from `before` to `after`: keep the anchor offset, pass it on if this
  // element's own rectangle changed too.
  void ParentRectChanged(const Rect& before, const Rect& after);
  void ChildrenFollow(const Rect& before, const Rect& after);

  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 sizeOffset_{100.0f};
  glm::vec2 anchorOffset_{0.0f};  // the designer's placement, applied when made
};

}  // namespace engine
