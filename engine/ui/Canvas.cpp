/*
 * Fits a tree of UI elements to the screen: a root canvas derives a scale from the screen size,
 * puts it on its transform, sizes its rectangle to match and lets the children follow. OnEnable
 * decides whether the canvas is a root, and only a root joins the CanvasList and refreshes. The
 * resolution and match setters reject a bad value before storing it, using the same helpers as the
 * type's registered check.
 */
#include "engine/ui/Canvas.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeInfo.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasList.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

std::string ResolutionProblem(const glm::vec2& resolution) {
  // Infinity passes the comparisons with zero, so it needs its own test; NaN already fails them.
  const bool valid =
      resolution.x > 0.0f && resolution.y > 0.0f && std::isfinite(resolution.x) && std::isfinite(resolution.y);
  return valid ? std::string()
               : fmt::format("{} x {} is not a resolution > 0 in canvas units", resolution.x, resolution.y);
}

std::string MatchProblem(float match) {
  return match >= 0.0f && match <= 1.0f ? std::string() : fmt::format("{} is not a match in [0, 1]", match);
}

}  // namespace

void CheckCanvasValues(const Canvas& canvas, FieldProblems& problems) {
  problems.Check("referenceResolution", "Canvas::SetReferenceResolution()",
                 ResolutionProblem(canvas.referenceResolution_));
  problems.Check("match", "Canvas::SetMatch()", MatchProblem(canvas.match_));
}

const TypeInfo& Canvas::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Canvas>("Canvas")
                                   .Field("referenceResolution", &Canvas::referenceResolution_)
                                   .Field("match", &Canvas::match_)
                                   .Field("drawOrder", &Canvas::drawOrder_)
                                   .Check(&CheckCanvasValues)
                                   .Build();
  return type;
}

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

void Canvas::OnEnable() {
  StaticType().RequireValidValues(*this);
  if (!GetRectTransform()) {
    throw InvalidOperationError(
        fmt::format("Canvas::OnEnable(): {}: needs a RectTransform on its object", OwnerDescription()));
  }
  const Transform* parent = GetTransform().Parent();
  // The search starts at the parent, so this canvas cannot find itself. The answer is worked out
  // only here and kept in root_ until the next enable.
  root_ = !(parent && parent->GetSceneObject().GetComponentInParent<Canvas>());
  if (!root_) return;
  GetEngine().GetSystem<CanvasList>().Add(*this);
  // Makes the size comparison in Refresh() fail, so the layout is applied again even if the screen
  // is as it was before the canvas was switched off.
  appliedWidth_ = 0;
  Refresh();
}

void Canvas::OnDisable() {
  if (listed_) GetEngine().GetSystem<CanvasList>().Remove(*this);
}

RectTransform* Canvas::GetRectTransform() const { return GetComponent<RectTransform>(); }

void Canvas::SetReferenceResolution(const glm::vec2& resolution) {
  if (std::string problem = ResolutionProblem(resolution); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Canvas::SetReferenceResolution(): {}: {}", OwnerDescription(), problem));
  }
  referenceResolution_ = resolution;
  if (listed_) Refresh();
}

void Canvas::SetMatch(float match) {
  if (std::string problem = MatchProblem(match); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Canvas::SetMatch(): {}: {}", OwnerDescription(), problem));
  }
  match_ = match;
  if (listed_) Refresh();
}

void Canvas::SetDrawOrder(int order) {
  drawOrder_ = order;
  if (listed_) GetEngine().GetSystem<CanvasList>().Resort(*this);
}

// With a 1080 x 1920 reference on a 2160 x 1920 screen the logs are 1 and 0: match 0 gives a scale
// of 2, match 1 gives 1, and match 0.5 gives 2^0.5, about 1.41.
float Canvas::ScaleFactor() const {
  const Screen& screen = GetEngine().GetSystem<Screen>();
  const float logWidth = std::log2(static_cast<float>(screen.Width()) / referenceResolution_.x);
  const float logHeight = std::log2(static_cast<float>(screen.Height()) / referenceResolution_.y);
  return std::exp2(logWidth + (logHeight - logWidth) * match_);
}

void Canvas::Refresh() {
  if (!root_ || !IsActiveAndEnabled()) return;
  RectTransform* rect = GetRectTransform();
  if (!rect) return;
  const Screen& screen = GetEngine().GetSystem<Screen>();
  const float scale = ScaleFactor();
  // Everything below depends only on the screen size and the scale, so a setting that leaves the
  // scale equal needs no new layout.
  if (screen.Width() == appliedWidth_ && screen.Height() == appliedHeight_ && scale == appliedScale_) return;
  appliedWidth_ = screen.Width();
  appliedHeight_ = screen.Height();
  appliedScale_ = scale;

  Transform& transform = GetTransform();
  transform.SetLocalScale({scale, scale, 1.0f});
  transform.SetPosition({0.0f, 0.0f, 0.0f});
  // Read before the fields below change, because the children are moved from the old rectangle to
  // the new one. A 2160 x 1920 screen at scale 2 gives a size of 1080 x 960.
  const engine::Rect before = rect->LocalRect();
  rect->anchorMin_ = rect->anchorMax_ = rect->pivot_ = glm::vec2(0.0f);
  rect->sizeOffset_ = glm::vec2(static_cast<float>(screen.Width()), static_cast<float>(screen.Height())) / scale;
  const engine::Rect after = rect->LocalRect();
  if (after != before) rect->ChildrenFollow(before, after);
}

}  // namespace engine
