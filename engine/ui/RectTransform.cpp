/*
 * Keeps each UI element's place and size tied to its parent's rectangle. Only the position is
 * stored, in the transform; a rectangle is worked out on demand by climbing the parents through
 * ParentRect(). The geometry setters validate first, then make their change inside
 * ChangeGeometry(), which restores the anchor offset and sends the old and new rectangles down
 * through ChildrenFollow() and ParentRectChanged(). Screen points come the other way, as a ray
 * carried into the element's local frame.
 */
#include "engine/ui/RectTransform.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeInfo.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {

bool Finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::string AnchorsProblem(const glm::vec2& anchorMin, const glm::vec2& anchorMax) {
  // An empty string means valid, here and in FiniteProblem(). Equal anchors pass: (0, 0.5) to (1,
  // 0.5) spans the parent's width and ties the height to a line.
  if (Finite(anchorMin) && Finite(anchorMax) && anchorMin.x <= anchorMax.x && anchorMin.y <= anchorMax.y) return {};
  return fmt::format("anchors ({}, {}) to ({}, {}) are not finite with min <= max", anchorMin.x, anchorMin.y,
                     anchorMax.x, anchorMax.y);
}

std::string FiniteProblem(const glm::vec2& v, const char* what) {
  return Finite(v) ? std::string() : fmt::format("({}, {}) is not a finite {}", v.x, v.y, what);
}

}  // namespace

// Runs the setters' own checks over fields filled from data, which no setter has seen.
void CheckRectValues(const RectTransform& rect, FieldProblems& problems) {
  problems.Check("anchorMax", "RectTransform::SetAnchors()", AnchorsProblem(rect.AnchorMin(), rect.AnchorMax()));
  problems.Check("pivot", "RectTransform::SetPivot()", FiniteProblem(rect.Pivot(), "pivot"));
  problems.Check("sizeOffset", "RectTransform::SetSizeOffset()", FiniteProblem(rect.SizeOffset(), "size"));
  // Reads the stored field, because AnchorOffset() would derive its answer from the transform
  // instead.
  problems.Check("anchorOffset", "RectTransform::SetAnchorOffset()", FiniteProblem(rect.anchorOffset_, "position"));
}

namespace {

// Null both for a root, which has no parent transform, and for an object without a RectTransform.
RectTransform* RectOf(const Transform* transform) {
  return transform ? transform->GetSceneObject().GetComponent<RectTransform>() : nullptr;
}

}  // namespace

const TypeInfo& RectTransform::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<RectTransform>("RectTransform")
                                   .Field("anchorMin", &RectTransform::anchorMin_)
                                   .Field("anchorMax", &RectTransform::anchorMax_)
                                   .Field("pivot", &RectTransform::pivot_)
                                   .Field("sizeOffset", &RectTransform::sizeOffset_)
                                   .Field("anchorOffset", &RectTransform::anchorOffset_)
                                   .Check(&CheckRectValues)
                                   .Build();
  return type;
}

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

// Turns the designer's offset into a local position. A value that is not finite throws here
// already.
void RectTransform::OnCreate() { SetAnchorOffset(anchorOffset_); }

void RectTransform::OnEnable() { StaticType().RequireValidValues(*this); }

Rect RectTransform::ParentRect() const {
  // LocalRect() asks for its own ParentRect() in turn, so the cost grows with depth; the climb
  // ends at the first ancestor without a RectTransform.
  const RectTransform* parent = RectOf(GetTransform().Parent());
  return parent ? parent->LocalRect() : Rect{};
}

Rect RectTransform::LocalRectIn(const Rect& parentRect) const {
  // In an 800 x 600 parent, anchors (0, 0.5) to (1, 0.5) with sizeOffset (-20, 40) give 780 x 40;
  // a centred pivot then puts the minimum corner at (-390, -20).
  const glm::vec2 size = parentRect.Size() * (anchorMax_ - anchorMin_) + sizeOffset_;
  return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

glm::vec2 RectTransform::AnchorPointIn(const Rect& parentRect) const {
  // The parent's minimum is measured from the parent's pivot, so the result is in the same frame
  // as this element's local position. With a parent minimum x of -400, width 800, anchors 0 to 1
  // and pivot 0.25, x is -400 + 800 * 0.25 = -200.
  return parentRect.Min() + parentRect.Size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
}

glm::vec2 RectTransform::Size() const { return LocalRect().Size(); }

Rect RectTransform::LocalRect() const { return LocalRectIn(ParentRect()); }

glm::vec2 RectTransform::AnchorOffset() const {
  return glm::vec2(GetTransform().LocalPosition()) - AnchorPointIn(ParentRect());
}

// Writes the transform alone; anchorOffset_ keeps the value from the data.
void RectTransform::SetAnchorOffset(const glm::vec2& position) {
  if (!Finite(position)) {
    throw InvalidOperationError(fmt::format("RectTransform::SetAnchorOffset(): {}: {}", OwnerDescription(),
                                            FiniteProblem(position, "position")));
  }
  Transform& transform = GetTransform();
  const glm::vec2 point = AnchorPointIn(ParentRect()) + position;
  transform.SetLocalPosition({point.x, point.y, transform.LocalPosition().z});
}

// The offset must be measured before change() runs, because the anchor point depends on the
// anchors and the pivot. If both anchors go from 0.5 to 0 in a parent spanning -400 to 400, the
// anchor point moves from 0 to -400, and an element at 10 lands at -390.
template <class F>
void RectTransform::ChangeGeometry(F&& change) {
  const Rect parentRect = ParentRect();
  const Rect before = LocalRectIn(parentRect);
  const glm::vec2 anchored = glm::vec2(GetTransform().LocalPosition()) - AnchorPointIn(parentRect);
  change();
  Transform& transform = GetTransform();
  const glm::vec2 point = AnchorPointIn(parentRect) + anchored;
  transform.SetLocalPosition({point.x, point.y, transform.LocalPosition().z});
  const Rect after = LocalRectIn(parentRect);
  // With an unchanged rectangle the children need nothing: their positions are relative to this
  // transform and move with it.
  if (after != before) ChildrenFollow(before, after);
}

// Takes the old rectangle as an argument because ParentRect() already gives the new one. Shifting
// by the anchor point's movement keeps the offset: tied to the right edge of a centred parent that
// widens from 800 to 1000, the element moves by 100.
void RectTransform::ParentRectChanged(const Rect& before, const Rect& after) {
  const Rect ownBefore = LocalRectIn(before);
  Transform& transform = GetTransform();
  const glm::vec2 point = glm::vec2(transform.LocalPosition()) + AnchorPointIn(after) - AnchorPointIn(before);
  transform.SetLocalPosition({point.x, point.y, transform.LocalPosition().z});
  const Rect ownAfter = LocalRectIn(after);
  // Tied anchors make the size independent of the parent, so the walk down stops at such an
  // element.
  if (ownAfter != ownBefore) ChildrenFollow(ownBefore, ownAfter);
}

void RectTransform::ChildrenFollow(const Rect& before, const Rect& after) {
  // Index walk: a child's own transform changes, never the list.
  const auto& children = GetTransform().Children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    // A child without a RectTransform is skipped with its whole subtree: it counts as a rectangle
    // of size 0 to its own children, and that has not changed.
    if (RectTransform* child = RectOf(children[i])) child->ParentRectChanged(before, after);
  }
}

void RectTransform::SetAnchors(const glm::vec2& anchorMin, const glm::vec2& anchorMax) {
  if (std::string problem = AnchorsProblem(anchorMin, anchorMax); !problem.empty()) {
    throw InvalidOperationError(fmt::format("RectTransform::SetAnchors(): {}: {}", OwnerDescription(), problem));
  }
  ChangeGeometry([&] {
    anchorMin_ = anchorMin;
    anchorMax_ = anchorMax;
  });
}

void RectTransform::SetPivot(const glm::vec2& pivot) {
  if (std::string problem = FiniteProblem(pivot, "pivot"); !problem.empty()) {
    throw InvalidOperationError(fmt::format("RectTransform::SetPivot(): {}: {}", OwnerDescription(), problem));
  }
  ChangeGeometry([&] { pivot_ = pivot; });
}

void RectTransform::SetSizeOffset(const glm::vec2& sizeOffset) {
  if (std::string problem = FiniteProblem(sizeOffset, "size"); !problem.empty()) {
    throw InvalidOperationError(fmt::format("RectTransform::SetSizeOffset(): {}: {}", OwnerDescription(), problem));
  }
  ChangeGeometry([&] { sizeOffset_ = sizeOffset; });
}

void RectTransform::SetSize(const glm::vec2& size) {
  // Solves the formula in LocalRectIn() for sizeOffset: 780 wide in an 800 wide parent with
  // anchors 0 to 1 needs -20. With stretching anchors the size holds only until the parent's
  // changes.
  SetSizeOffset(size - ParentRect().Size() * (anchorMax_ - anchorMin_));
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const {
  const Rect rect = LocalRect();
  const Transform& transform = GetTransform();
  return {transform.TransformPoint({rect.x, rect.y, 0.0f}), transform.TransformPoint({rect.x, rect.YMax(), 0.0f}),
          transform.TransformPoint({rect.XMax(), rect.YMax(), 0.0f}),
          transform.TransformPoint({rect.XMax(), rect.y, 0.0f})};
}

bool RectTransform::ScreenPointToLocal(const glm::vec2& screenPoint, const Camera* camera, glm::vec2& local) const {
  glm::vec3 origin(screenPoint, 0.0f);
  glm::vec3 direction(0.0f, 0.0f, 1.0f);
  if (camera) {
    const Rect pixels = camera->PixelRect();
    // The field of view is vertical: 90 degrees gives a half height of 1, and 1600 x 800 pixels
    // then give a half width of 2.
    const float halfHeight = std::tan(glm::radians(camera->FieldOfView()) * 0.5f);  // at depth 1
    const float halfWidth = halfHeight * pixels.width / pixels.height;
    // Maps the camera's pixels to -1 to 1: x = 600 in 0 to 800 becomes 0.5.
    const glm::vec2 ndc = (screenPoint - pixels.Min()) / pixels.Size() * 2.0f - 1.0f;
    const Transform& view = camera->GetTransform();
    origin = view.Position();
    direction = view.Rotation() * glm::vec3(ndc.x * halfWidth, ndc.y * halfHeight, 1.0f);
  }
  const glm::mat4 toLocal = GetTransform().WorldToLocalMatrix();
  // In local space the element's plane is z = 0, which makes the intersection a single division.
  // The w of 1 applies translation to the origin; the 0 below keeps it off the direction.
  const glm::vec3 o(toLocal * glm::vec4(origin, 1.0f));
  const glm::vec3 d(toLocal * glm::vec4(direction, 0.0f));
  if (std::abs(d.z) < 1e-9f) return false;
  const float t = -o.z / d.z;
  // Without a camera the ray counts in both directions, since it starts at z = 0 and the element
  // may lie on either side.
  if (camera && t < 0.0f) return false;
  const glm::vec3 hit = o + d * t;
  // NaN passes both comparisons above, so it has to be stopped here, before `local` is written.
  if (!std::isfinite(hit.x) || !std::isfinite(hit.y)) return false;
  local = {hit.x, hit.y};
  return true;
}

bool RectTransform::ContainsScreenPoint(const glm::vec2& screenPoint, const Camera* camera) const {
  glm::vec2 local;
  // `local` starts uninitialised and is read only after a hit has filled it.
  return ScreenPointToLocal(screenPoint, camera, local) && LocalRect().Contains(local);
}

}  // namespace engine
