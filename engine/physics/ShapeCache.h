#pragma once

#include <cstddef>
#include <glm/vec3.hpp>
#include <memory>
#include <unordered_map>

#include "engine/physics/ShapeDescription.h"

class btCollisionShape;

namespace engine {

class Collider;

// The Bullet shapes of one physics world, one per distinct ShapeDescription, shared by every collider of that
// description and freed when its last user lets go. A level of 1,440 equal pickups holds one sphere.
class ShapeCache {
 public:
  ShapeCache();
  ~ShapeCache();
  ShapeCache(const ShapeCache&) = delete;
  ShapeCache& operator=(const ShapeCache&) = delete;

  // The collider's shape at a world scale: shared for its description, or one of its own for a custom one.
  void AcquireFor(Collider& collider, const glm::vec3& scale);
  void ReleaseFor(Collider& collider);
  // The shape for a description other than Custom, counting one more user.
  btCollisionShape* Acquire(const ShapeDescription& description);
  // One user fewer of the description's shape.
  void Release(const ShapeDescription& description);
  std::size_t ShapeCount() const { return shapes_.size(); }

 private:
  struct Entry {
    std::unique_ptr<btCollisionShape> shape;
    int users = 0;
  };
  struct Hash {
    std::size_t operator()(const ShapeDescription& description) const;
  };
  std::unordered_map<ShapeDescription, Entry, Hash> shapes_;
  // The entry used last: builds and teardowns take and give back runs of equal shapes.
  std::pair<const ShapeDescription, Entry>* last_ = nullptr;
};

}  // namespace engine
