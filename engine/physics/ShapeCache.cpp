/*
 * Turns a collider's ShapeDescription into a Bullet shape and counts its users. AcquireFor asks
 * the collider for its description at a scale, takes the shared shape from the map or has the
 * collider make its own, and records on the collider what was built. ReleaseFor goes by that
 * record to give the same entry back. Acquire and Release share last_, so a run of equal
 * descriptions skips the hash lookup.
 */
#include "engine/physics/ShapeCache.h"

#include <btBulletCollisionCommon.h>

#include <bit>
#include <cassert>

#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDescription& description) {
  switch (description.kind) {
    case ShapeDescription::Kind::Box:
      return std::make_unique<btBoxShape>(bullet::ToBt(description.size));
    case ShapeDescription::Kind::Sphere:
      return std::make_unique<btSphereShape>(description.size.x);
    case ShapeDescription::Kind::CapsuleX:
      return std::make_unique<btCapsuleShapeX>(description.size.x, description.size.y);
    case ShapeDescription::Kind::CapsuleY:
      return std::make_unique<btCapsuleShape>(description.size.x, description.size.y);
    case ShapeDescription::Kind::CapsuleZ:
      return std::make_unique<btCapsuleShapeZ>(description.size.x, description.size.y);
    case ShapeDescription::Kind::Custom:
      break;
  }
  assert(false && "ShapeCache::Acquire(): a custom shape is the collider's own");
  return nullptr;
}

}  // namespace

ShapeCache::ShapeCache() = default;

ShapeCache::~ShapeCache() = default;

std::size_t ShapeCache::Hash::operator()(const ShapeDescription& description) const {
  std::size_t hash = static_cast<std::size_t>(description.kind);
  for (int axis = 0; axis < 3; ++axis) {
    hash = hash * 0x9E3779B97F4A7C15ull +
           std::bit_cast<std::uint32_t>(description.size[axis] + 0.0f);  // -0 as +0, as == has it
  }
  return hash;
}

void ShapeCache::AcquireFor(Collider& collider, const glm::vec3& scale) {
  const ShapeDescription description = collider.Shape(scale);
  if (description.kind == ShapeDescription::Kind::Custom) {
    collider.ownShape_ = collider.MakeShape(scale);
    collider.shape_ = collider.ownShape_.get();
  } else {
    collider.shape_ = Acquire(description);
  }
  collider.builtShape_ = description;
  collider.builtScale_ = scale;
}

void ShapeCache::ReleaseFor(Collider& collider) {
  if (!collider.shape_) return;
  // The description stored when the shape was built, not a fresh one: if the radius or scale has
  // changed since, a fresh description would count down some other entry.
  if (collider.builtShape_.kind != ShapeDescription::Kind::Custom) Release(collider.builtShape_);
  collider.ownShape_.reset();
  collider.shape_ = nullptr;
}

btCollisionShape* ShapeCache::Acquire(const ShapeDescription& description) {
  if (!last_ || !(last_->first == description)) {
    // Pointers to elements of an unordered_map survive a rehash, so last_ stays good until its own
    // entry is erased.
    last_ = &*shapes_.try_emplace(description).first;
    if (!last_->second.shape) last_->second.shape = MakeShape(description);
  }
  ++last_->second.users;
  return last_->second.shape.get();
}

void ShapeCache::Release(const ShapeDescription& description) {
  if (!last_ || !(last_->first == description)) {
    const auto it = shapes_.find(description);
    assert(it != shapes_.end() && "ShapeCache::Release(): a shape nobody acquired");
    last_ = &*it;
  }
  // With two users, the first release leaves 1 and returns; the second reaches 0 and frees the
  // shape.
  if (--last_->second.users > 0) return;
  shapes_.erase(last_->first);
  // It pointed into the entry just erased; the next Acquire would compare against freed memory.
  last_ = nullptr;
}

}  // namespace engine
