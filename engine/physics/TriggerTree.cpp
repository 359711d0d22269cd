#include "engine/physics/TriggerTree.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstdint>

#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

struct CollectLeaves : btDbvt::ICollide {
  std::vector<Collider*>* out;
  void Process(const btDbvtNode* leaf) override { out->push_back(static_cast<Collider*>(leaf->data)); }
};

}  // namespace

TriggerTree::TriggerTree() {
  stack_.reserve(128);
  rayStack_.reserve(128);
}

TriggerTree::~TriggerTree() = default;

btDbvtVolume TriggerTree::VolumeOf(const Collider& trigger) {
  btVector3 lo, hi;
  trigger.shape_->getAabb(bullet::Pose(trigger.placePosition_, trigger.placeRotation_), lo, hi);
  return btDbvtVolume::FromMM(lo, hi);
}

bool TriggerTree::IsPacked(const btDbvtNode* node) const {
  return packedNodes_ > 0 && node >= packed_.data() && node < packed_.data() + packedNodes_;
}

void TriggerTree::Insert(Collider& trigger) { trigger.triggerNode_ = loose_.insert(VolumeOf(trigger), &trigger); }

void TriggerTree::Stage(Collider& trigger) { leaves_.push_back({VolumeOf(trigger), &trigger}); }

void TriggerTree::InsertStaged() {
  // Nothing stays staged, even when memory runs out: a staged trigger may leave before the next bulk build.
  struct Unstage {
    std::vector<Leaf>& leaves;
    ~Unstage() { leaves.clear(); }
  } unstage{leaves_};
  if (leaves_.size() < kPackedBatch) {
    for (const Leaf& leaf : leaves_) leaf.trigger->triggerNode_ = loose_.insert(leaf.volume, leaf.trigger);
    return;
  }
  Pack();
}

namespace {

// Spreads the low 10 bits of v three apart, for a Morton code.
std::uint32_t Spread(std::uint32_t v) {
  v &= 0x3FF;
  v = (v | (v << 16)) & 0x030000FF;
  v = (v | (v << 8)) & 0x0300F00F;
  v = (v | (v << 4)) & 0x030C30C3;
  v = (v | (v << 2)) & 0x09249249;
  return v;
}

}  // namespace

void TriggerTree::Pack() {
  // The live leaves of the packed tree join the staged ones; marked ones are dropped.
  if (packedLive_ > 0) {
    leaves_.reserve(leaves_.size() + packedLive_);
    for (const btDbvtNode& node : PackedNodes()) {
      if (node.isleaf() && node.data) leaves_.push_back({node.volume, static_cast<Collider*>(node.data)});
    }
  }
  // Leaves in the order of their centres' Morton codes (within the centres' bounds), so that halving the order
  // halves space: neighbours in the order are neighbours in the world.
  btVector3 lo = leaves_.front().volume.Center(), hi = lo;
  for (const Leaf& leaf : leaves_) {
    lo.setMin(leaf.volume.Center());
    hi.setMax(leaf.volume.Center());
  }
  const btVector3 extent = hi - lo;
  order_.clear();
  order_.reserve(leaves_.size());
  for (std::size_t i = 0; i < leaves_.size(); ++i) {
    const btVector3 c = leaves_[i].volume.Center() - lo;
    std::uint32_t code = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const float unit = extent[axis] > 0 ? c[axis] / extent[axis] : 0.0f;
      code |= Spread(static_cast<std::uint32_t>(unit * 1023.0f)) << axis;
    }
    order_.push_back(static_cast<std::uint64_t>(code) << 32 | i);
  }
  std::sort(order_.begin(), order_.end());
  packedNodes_ = 2 * leaves_.size() - 1;
  if (packed_.size() < packedNodes_) packed_.resize(packedNodes_);
  packedLive_ = leaves_.size();
  std::size_t next = 0;
  Build(0, order_.size(), nullptr, next);
  leaves_.clear();
}

// The subtree over order_[first, last) in pre-order from packed_[next]: a node, then its first half's subtree,
// then its second half's.
btDbvtNode* TriggerTree::Build(std::size_t first, std::size_t last, btDbvtNode* parent, std::size_t& next) {
  btDbvtNode* node = &packed_[next++];
  node->parent = parent;
  node->childs[0] = node->childs[1] = nullptr;
  if (last - first == 1) {
    Leaf& leaf = leaves_[order_[first] & 0xFFFFFFFFu];
    node->volume = leaf.volume;
    node->data = leaf.trigger;
    leaf.trigger->triggerNode_ = node;
    return node;
  }
  const std::size_t middle = first + (last - first) / 2;
  node->childs[0] = Build(first, middle, node, next);
  node->childs[1] = Build(middle, last, node, next);
  Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
  return node;
}

void TriggerTree::Remove(Collider& trigger) {
  btDbvtNode* node = trigger.triggerNode_;
  trigger.triggerNode_ = nullptr;
  if (!IsPacked(node)) {
    loose_.remove(node);
    return;
  }
  node->data = nullptr;
  if (--packedLive_ == 0) packedNodes_ = 0;
}

void TriggerTree::Update(Collider& trigger) {
  if (IsPacked(trigger.triggerNode_)) {
    Remove(trigger);
    Insert(trigger);
    return;
  }
  btDbvtVolume volume = VolumeOf(trigger);
  loose_.update(trigger.triggerNode_, volume);
}

void TriggerTree::Collect(const btDbvtVolume& volume, std::vector<Collider*>& out) {
  CollectLeaves collect;
  collect.out = &out;
  Live live(collect);
  for (const btDbvtNode* root : {PackedRoot(), static_cast<const btDbvtNode*>(loose_.m_root)}) {
    if (root) loose_.collideTVNoStackAlloc(root, volume, stack_, live);
  }
}

bool TriggerTree::MergeBounds(btDbvtVolume& bounds) const {
  bool any = false;
  for (const btDbvtNode* root : {PackedRoot(), static_cast<const btDbvtNode*>(loose_.m_root)}) {
    if (!root) continue;
    Merge(bounds, root->volume, bounds);
    any = true;
  }
  return any;
}

}  // namespace engine
