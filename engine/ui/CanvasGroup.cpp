/*
 * Works out how opaque a UI object is and whether it may react to pointers, by walking from the
 * object up through its parents and combining the enabled groups on the way. Nothing is cached, so
 * a changed group counts from the next query, and each query costs a walk over the components of
 * the whole chain.
 */
#include "engine/ui/CanvasGroup.h"

#include <fmt/format.h>

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

std::string AlphaProblem(float alpha) {
  // NaN fails both comparisons and is rejected too.
  return alpha >= 0.0f && alpha <= 1.0f ? std::string() : fmt::format("{} is not an alpha in [0, 1]", alpha);
}

}  // namespace

void CheckCanvasGroupValues(const CanvasGroup& group, FieldProblems& problems) {
  problems.Check("alpha", "CanvasGroup::SetAlpha()", AlphaProblem(group.alpha_));
}

const TypeInfo& CanvasGroup::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<CanvasGroup>("CanvasGroup")
                                   .Field("alpha", &CanvasGroup::alpha_)
                                   .Field("interactable", &CanvasGroup::interactable_)
                                   .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts_)
                                   .Check(&CheckCanvasGroupValues)
                                   .Build();
  return type;
}

// Catches a bad alpha that reached the field without passing through SetAlpha().
void CanvasGroup::OnEnable() { StaticType().RequireValidValues(*this); }

void CanvasGroup::SetAlpha(float alpha) {
  if (std::string problem = AlphaProblem(alpha); !problem.empty()) {
    throw InvalidOperationError(fmt::format("CanvasGroup::SetAlpha(): {}: {}", OwnerDescription(), problem));
  }
  alpha_ = alpha;
}

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
  float alpha = 1.0f;
  for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    for (const auto& component : t->GetSceneObject().Components()) {
      const auto* group = dynamic_cast<const CanvasGroup*>(component.get());
      // Several groups on one object all count: two at 0.5 give 0.25, the same as one on the
      // object and one on its parent.
      if (group && group->Enabled()) alpha *= group->alpha_;
    }
  }
  return alpha;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    for (const auto& component : t->GetSceneObject().Components()) {
      const auto* group = dynamic_cast<const CanvasGroup*>(component.get());
      // One enabled group that is not interactable settles the answer, so groups higher up cannot
      // turn interaction back on.
      if (group && group->Enabled() && !group->interactable_) return false;
    }
  }
  return true;
}

}  // namespace engine
