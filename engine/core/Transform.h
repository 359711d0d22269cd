#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

#include "engine/core/ChangeTracker.h"

namespace engine {

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent, and its place among its siblings.
// World y is up; rotations are quaternions, Euler angles degrees applied z, then x, then y.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& GetSceneObject() const { return *owner_; }

  glm::vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& position);
  glm::quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& rotation);
  glm::vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& scale);
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  // Set position and rotation, or position, rotation and scale, in one go, marking the subtree once.
  void SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
  void SetLocalPose(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);

  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& position);
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& rotation);
  void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
  glm::vec3 EulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  // Product of the local scales up the chain; exact only without rotated non-uniform scales.
  glm::vec3 LossyScale() const;

  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }

  const glm::mat4& LocalToWorldMatrix() const;
  // Worked out on each call: few readers need it, and a level holds thousands of transforms.
  glm::mat4 WorldToLocalMatrix() const;
  // Points get the full pose; directions only the rotation; vectors rotation and scale.
  glm::vec3 TransformPoint(const glm::vec3& point) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& point) const;
  glm::vec3 TransformDirection(const glm::vec3& direction) const;
  glm::vec3 InverseTransformDirection(const glm::vec3& direction) const;
  glm::vec3 TransformVector(const glm::vec3& vector) const;
  glm::vec3 InverseTransformVector(const glm::vec3& vector) const;

  // Turns +z towards the world point, +y as close to worldUp as it can.
  void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = {0, 1, 0});

  Transform* Parent() const { return parent_; }
  Transform& Root();
  // Re-parents, keeping the world pose (worldPositionStays) or the local pose. nullptr makes it a root.
  // Throws InvalidOperationError for a parent inside its own subtree or in another engine.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too

  std::size_t ChildCount() const { return children_.size(); }
  Transform& GetChild(std::size_t index) const;  // IndexOutOfRangeError past the end
  const std::vector<Transform*>& Children() const { return children_; }
  // Room for this many children, for builders that know how many come.
  void ReserveChildren(std::size_t count) { children_.reserve(count); }
  // Finds a descendant by a path of child names, "arm/hand"; nullptr when absent.
  Transform* Find(std::string_view path) const;

  // Order among siblings (root objects are siblings too).
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);  // clamped to the last place
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Counts the changes of the world pose: every set of this transform's or an ancestor's position, rotation, scale
  // or parent. A reader keeps the value it last acted on and compares; the engine's ChangeTracker lists the
  // watched transforms that changed.
  std::uint64_t ChangeCount() const { return changeCount_; }
  // Counts the re-parentings of this transform and of its ancestors (each one a change as well).
  std::uint64_t HierarchyChangeCount() const { return hierarchyChangeCount_; }

 private:
  friend class SceneObject;
  friend class Engine;
  friend class ChangeTracker;

  void MarkChanged(bool reparented = false);
  void UpdateWorld() const;
  std::vector<Transform*>& Siblings() const;

  // Links, flags and change counts first: the walks over many objects read them, in one cache line.
  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint64_t changeCount_ = 0;
  std::uint64_t hierarchyChangeCount_ = 0;
  ChangeTracker::WatchId firstWatch_ = ChangeTracker::kNoWatch;
  mutable bool worldDirty_ = true;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::mat4 localToWorld_{1.0f};
};

}  // namespace engine
