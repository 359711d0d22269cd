#pragma once

#include <cstddef>
#include <glm/vec3.hpp>
#include <memory>
#include <unordered_map>

#include "engine/physics/ShapeSpec.h"

class btCollisionShape;

namespace engine {

class Collider;

// The Bullet shapes of one physics world, one per distinct ShapeSpec, shared by every collider of that spec and
// freed when its last user lets go. A level of 1,440 equal pickups holds one sphere.
class ShapeCache {
 public:
  ShapeCache();
  ~ShapeCache();
  ShapeCache(const ShapeCache&) = delete;
  ShapeCache& operator=(const ShapeCache&) = delete;

  // The collider's shape at a world scale: shared for its spec, or one of its own for a custom one.
  void AcquireFor(Collider& collider, const glm::vec3& scale);
  void ReleaseFor(Collider& collider);
  // The shape for a spec other than Custom, counting one more user.
  btCollisionShape* Acquire(const ShapeSpec& spec);
  // One user fewer of the spec's shape.
  void Release(const ShapeSpec& spec);
  std::size_t ShapeCount() const { return shapes_.size(); }

 private:
  struct Entry {
    std::unique_ptr<btCollisionShape> shape;
    int users = 0;
  };
  struct Hash {
    std::size_t operator()(const ShapeSpec& spec) const;
  };
  std::unordered_map<ShapeSpec, Entry, Hash> shapes_;
  // The entry used last: builds and teardowns take and give back runs of equal shapes.
  std::pair<const ShapeSpec, Entry>* last_ = nullptr;
};

}  // namespace engine
