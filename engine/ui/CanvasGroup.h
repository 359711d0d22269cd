#pragma once

#include "engine/core/Component.h"

namespace engine {

class FieldProblems;
class SceneObject;
class TypeInfo;

// Settings shared by a UI element and everything below it. Groups nest: an element's opacity is the product of
// the alphas of the enabled groups on it and its ancestors, and it is interactable only while every one of them
// is. A group that does not block raycasts lets pointers through its whole subtree to whatever lies below.
//
// Designer data: {"type": "CanvasGroup", "alpha": 1, "interactable": true, "blocksRaycasts": true}.
class CanvasGroup : public Component {
 public:
  static const TypeInfo& StaticType();

  // Opacity, 0 (invisible) to 1 (default 1); InvalidOperationError outside.
  float Alpha() const { return alpha_; }
  void SetAlpha(float alpha);
  // Widgets below react to pointers (default true). Other pointer handlers are not affected.
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  // The elements below can be hit by pointers (default true).
  bool BlocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool blocks) { blocksRaycasts_ = blocks; }

  // The product of the alphas of the enabled groups on the object and its ancestors; 1 with none.
  static float EffectiveAlpha(const SceneObject& object);
  // Every enabled group on the object and its ancestors is interactable.
  static bool AllowsInteraction(const SceneObject& object);

 private:
  friend void CheckCanvasGroupValues(const CanvasGroup& group, FieldProblems& problems);

  void OnEnable() override;

  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
};

}  // namespace engine
