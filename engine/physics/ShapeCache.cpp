#include "engine/physics/ShapeCache.h"

#include <btBulletCollisionCommon.h>

#include <bit>
#include <cassert>

#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

std::unique_ptr<btCollisionShape> MakeShape(const ShapeSpec& spec) {
  switch (spec.kind) {
    case ShapeSpec::Kind::Box:
      return std::make_unique<btBoxShape>(bullet::ToBt(spec.size));
    case ShapeSpec::Kind::Sphere:
      return std::make_unique<btSphereShape>(spec.size.x);
    case ShapeSpec::Kind::CapsuleX:
      return std::make_unique<btCapsuleShapeX>(spec.size.x, spec.size.y);
    case ShapeSpec::Kind::CapsuleY:
      return std::make_unique<btCapsuleShape>(spec.size.x, spec.size.y);
    case ShapeSpec::Kind::CapsuleZ:
      return std::make_unique<btCapsuleShapeZ>(spec.size.x, spec.size.y);
    case ShapeSpec::Kind::Custom:
      break;
  }
  assert(false && "ShapeCache::Acquire(): a custom shape is the collider's own");
  return nullptr;
}

}  // namespace

ShapeCache::ShapeCache() = default;

ShapeCache::~ShapeCache() = default;

std::size_t ShapeCache::Hash::operator()(const ShapeSpec& spec) const {
  std::size_t hash = static_cast<std::size_t>(spec.kind);
  for (int axis = 0; axis < 3; ++axis) {
    hash =
        hash * 0x9E3779B97F4A7C15ull + std::bit_cast<std::uint32_t>(spec.size[axis] + 0.0f);  // -0 as +0, as == has it
  }
  return hash;
}

void ShapeCache::AcquireFor(Collider& collider, const glm::vec3& scale) {
  const ShapeSpec spec = collider.Shape(scale);
  if (spec.kind == ShapeSpec::Kind::Custom) {
    collider.ownShape_ = collider.MakeShape(scale);
    collider.shape_ = collider.ownShape_.get();
  } else {
    collider.shape_ = Acquire(spec);
  }
  collider.builtSpec_ = spec;
  collider.builtScale_ = scale;
}

void ShapeCache::ReleaseFor(Collider& collider) {
  if (!collider.shape_) return;
  if (collider.builtSpec_.kind != ShapeSpec::Kind::Custom) Release(collider.builtSpec_);
  collider.ownShape_.reset();
  collider.shape_ = nullptr;
}

btCollisionShape* ShapeCache::Acquire(const ShapeSpec& spec) {
  if (!last_ || !(last_->first == spec)) {
    last_ = &*shapes_.try_emplace(spec).first;
    if (!last_->second.shape) last_->second.shape = MakeShape(spec);
  }
  ++last_->second.users;
  return last_->second.shape.get();
}

void ShapeCache::Release(const ShapeSpec& spec) {
  if (!last_ || !(last_->first == spec)) {
    const auto it = shapes_.find(spec);
    assert(it != shapes_.end() && "ShapeCache::Release(): a spec nobody acquired");
    last_ = &*it;
  }
  if (--last_->second.users > 0) return;
  shapes_.erase(last_->first);
  last_ = nullptr;
}

}  // namespace engine
