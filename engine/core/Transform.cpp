/*
 * Stores a local pose per node and derives the world pose from it on demand. Setters write local
 * values and MarkChanged flags the whole subtree; the next world read goes through UpdateWorld,
 * which refreshes stale ancestors first and caches the result. World-space setters convert into
 * the parent's space and end in the local ones. Sibling order lives in the parent's child list or,
 * for a node without a parent, in the engine's root list, so parent links and those lists must
 * change together.
 */
#include "engine/core/Transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/MathUtils.h"
#include "engine/core/SceneObject.h"

namespace engine {

Transform::~Transform() {
  // Readers drop their watches when their components leave; one left behind would point at freed memory.
  assert(firstWatch_ == ChangeTracker::kNoWatch && "Transform: destroyed while a ChangeTracker reader watches it");
}

void Transform::SetLocalPosition(const glm::vec3& position) {
  localPosition_ = position;
  MarkChanged();
}

void Transform::SetLocalRotation(const glm::quat& rotation) {
  // UpdateWorld turns this into a matrix by a formula that holds for unit quaternions only.
  localRotation_ = glm::normalize(rotation);
  MarkChanged();
}

void Transform::SetLocalScale(const glm::vec3& scale) {
  localScale_ = scale;
  MarkChanged();
}

// Writes both values before one MarkChanged, so the subtree is walked once instead of twice.
void Transform::SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  localPosition_ = position;
  localRotation_ = glm::normalize(rotation);
  MarkChanged();
}

void Transform::SetLocalPose(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
  localPosition_ = position;
  localRotation_ = glm::normalize(rotation);
  localScale_ = scale;
  MarkChanged();
}

glm::vec3 Transform::LocalEulerAngles() const { return RotationToEuler(localRotation_); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(EulerToRotation(degrees)); }

glm::vec3 Transform::Position() const {
  UpdateWorld();
  return glm::vec3(localToWorld_[3]);
}

void Transform::SetPosition(const glm::vec3& position) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(position) : position);
}

glm::quat Transform::Rotation() const {
  UpdateWorld();
  return worldRotation_;
}

void Transform::SetRotation(const glm::quat& rotation) {
  // Undoes UpdateWorld's parent * local product: under a parent turned 90 degrees about y, a
  // wanted world turn of 120 is stored as a local 30.
  SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  if (parent_) {
    SetLocalPositionAndRotation(parent_->InverseTransformPoint(position), glm::inverse(parent_->Rotation()) * rotation);
  } else {
    SetLocalPositionAndRotation(position, rotation);
  }
}

glm::vec3 Transform::EulerAngles() const { return RotationToEuler(Rotation()); }

void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToRotation(degrees)); }

// Multiplies the scales up the chain axis by axis, ignoring rotations: local (3, 1, 1) under a
// parent of (2, 1, 1) gives (6, 1, 1). It is not cached, so each call walks to the root.
glm::vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

const glm::mat4& Transform::LocalToWorldMatrix() const {
  UpdateWorld();
  return localToWorld_;
}

glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& point) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& point) const {
  return glm::vec3(WorldToLocalMatrix() * glm::vec4(point, 1.0f));
}

// Rotation only, so the length is kept; TransformVector also applies scale, and its w of 0 leaves
// out the translation.
glm::vec3 Transform::TransformDirection(const glm::vec3& direction) const { return Rotation() * direction; }

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& direction) const {
  return glm::inverse(Rotation()) * direction;
}

glm::vec3 Transform::TransformVector(const glm::vec3& vector) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(vector, 0.0f));
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& vector) const {
  return glm::vec3(WorldToLocalMatrix() * glm::vec4(vector, 0.0f));
}

// A point at the transform's own position gives a zero forward, for which LookRotation returns
// identity.
void Transform::LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
  SetRotation(LookRotation(worldPoint - Position(), worldUp));
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// The walk starts at this node, so a transform counts as a child of itself; SetParent relies on
// that to refuse a node as its own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  SceneObject& owner = *owner_;
  if (parent && &parent->owner_->GetEngine() != &owner.GetEngine()) {
    throw InvalidOperationError(fmt::format("Transform::SetParent(): '{}' and '{}' belong to different engines",
                                            owner.Name(), parent->owner_->Name()));
  }
  if (parent && parent->IsChildOf(*this)) {
    throw InvalidOperationError(
        fmt::format("Transform::SetParent(): '{}' cannot become a child of its own descendant '{}'", owner.Name(),
                    parent->owner_->Name()));
  }
  // The world pose to keep; not worked out when the local pose stays (every new child of a build).
  glm::vec3 worldPosition{0.0f}, worldScale{1.0f};
  glm::quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
  // Must be read before the links change, since all three values are worked out through the old
  // parent_.
  if (worldPositionStays) {
    worldPosition = Position();
    worldRotation = Rotation();
    worldScale = LossyScale();
  }

  Engine& engine = owner.GetEngine();
  if (parent_) {
    std::erase(parent_->children_, this);
  } else {
    engine.RemoveRoot(*this);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    engine.AddRoot(*this);
  }

  if (worldPositionStays) {
    if (parent_) {
      // The fields are written directly, so that the single MarkChanged below covers the move and
      // the new pose. Only the new parent's world pose is read here, never this node's own cache,
      // which is still the old one.
      localPosition_ = parent_->InverseTransformPoint(worldPosition);
      localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * worldRotation);
      const glm::vec3 parentScale = parent_->LossyScale();
      for (int axis = 0; axis < 3; ++axis) {
        // A zero parent scale cannot be undone; keep the local value then.
        if (parentScale[axis] != 0.0f) localScale_[axis] = worldScale[axis] / parentScale[axis];
      }
    } else {
      localPosition_ = worldPosition;
      localRotation_ = worldRotation;
      localScale_ = worldScale;
    }
  }
  // Needed even when the local pose stays, because the same local values now give another world
  // pose under the new parent.
  MarkChanged(true);
  engine.UpdateDestroyRequested(owner);

  // Comes after links and pose are settled, so the engine sees the object in its new place. Moving
  // an active object below an inactive parent turns it off in the hierarchy while its own flag
  // stays on.
  const bool active = owner.ActiveSelf() && (!parent_ || parent_->owner_->ActiveInHierarchy());
  if (active != owner.ActiveInHierarchy()) engine.ActivationChanged(owner, active);
}

Transform& Transform::GetChild(std::size_t index) const {
  if (index >= children_.size()) {
    throw IndexOutOfRangeError(fmt::format("Transform::GetChild(): index {} is out of range for '{}' with {} children",
                                           index, owner_->Name(), children_.size()));
  }
  return *children_[index];
}

// Takes one name per level: "a/b" looks for a child "a", then for "b" below it. The first child of
// a matching name is taken without going back, so a second "a" that holds the "b" is not tried. An
// empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const auto& children = current->children_;
    const auto it =
        std::find_if(children.begin(), children.end(), [&](const Transform* c) { return c->owner_->Name() == name; });
    if (it == children.end()) return nullptr;
    current = *it;
  }
  return const_cast<Transform*>(current);
}

std::vector<Transform*>& Transform::Siblings() const {
  return parent_ ? parent_->children_ : owner_->GetEngine().roots_;
}

std::size_t Transform::GetSiblingIndex() const {
  const auto& siblings = Siblings();
  return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// The index counts places after this node has been taken out: in [A, B, C], moving A to 1 gives
// [B, A, C]. Larger values are clamped to the end, which SetAsLastSibling uses by passing the full
// count.
void Transform::SetSiblingIndex(std::size_t index) {
  auto& siblings = Siblings();
  std::erase(siblings, this);
  index = std::min(index, siblings.size());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(Siblings().size()); }

// Goes through the whole subtree even where nodes are already dirty, because the change counts
// must rise and watchers must hear of each change. It also keeps the rule that a clean node has no
// dirty ancestor, which lets UpdateWorld stop at the first clean node.
void Transform::MarkChanged(bool reparented) {
  worldDirty_ = true;
  ++changeCount_;
  if (reparented) ++hierarchyChangeCount_;
  if (firstWatch_ != ChangeTracker::kNoWatch) owner_->GetEngine().Changes().Changed(*this);
  for (Transform* child : children_) child->MarkChanged(reparented);
}

void Transform::UpdateWorld() const {
  if (!worldDirty_) return;
  // Translation, rotation and scale straight into the columns: no products of whole matrices for the local part.
  const glm::mat3 turn = glm::mat3_cast(localRotation_);
  // Scaling the rotation's columns gives translation * rotation * scale: a point is scaled, then
  // turned, then moved.
  const glm::mat4 local(glm::vec4(turn[0] * localScale_.x, 0.0f), glm::vec4(turn[1] * localScale_.y, 0.0f),
                        glm::vec4(turn[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
  if (parent_) {
    parent_->UpdateWorld();
    localToWorld_ = parent_->localToWorld_ * local;
    // Kept apart from the matrix, whose columns also carry scale. Normalizing at each level keeps
    // rounding errors from growing with depth.
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
  }
  worldDirty_ = false;
}

}  // namespace engine
