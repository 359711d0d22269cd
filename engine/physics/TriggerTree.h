#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace engine {

class Collider;

// The static triggers of a physics world, in bounds trees of their own outside the Bullet world: the world walks
// every object it holds each step, and static pickups never move. A build's triggers go into a packed tree made at
// once from all of them (halving them in the order of their centres' Morton codes, its nodes in one array), which
// costs a fraction of inserting them one by one; a trigger that leaves it only marks its leaf, and the packed tree is
// made again from the live ones with the next bulk build. Triggers added alone, or moved, go into a second tree leaf by
// leaf. Each collider keeps its leaf; its object must be in place. Internal to the physics module.
class TriggerTree {
 public:
  TriggerTree();
  ~TriggerTree();
  TriggerTree(const TriggerTree&) = delete;
  TriggerTree& operator=(const TriggerTree&) = delete;

  void Insert(Collider& trigger);
  // Bulk builds: Stage takes a trigger's bounds while it is at hand, InsertStaged puts every staged trigger in at
  // once, kPackedBatch or more into the packed tree, fewer leaf by leaf.
  void Stage(Collider& trigger);
  void InsertStaged();
  void Remove(Collider& trigger);
  // The trigger's object moved or took a new shape.
  void Update(Collider& trigger);

  bool Empty() const { return LeafCount() == 0; }
  std::size_t LeafCount() const { return packedLive_ + static_cast<std::size_t>(loose_.m_leaves); }
  // Appends the triggers whose bounds meet the volume.
  void Collect(const btDbvtVolume& volume, std::vector<Collider*>& out);
  // Calls visit(trigger) for each trigger whose bounds the segment from..to crosses.
  template <class Visit>
  void RayTest(const btVector3& from, const btVector3& to, Visit&& visit);
  // The bounds of every trigger merged into `bounds`; false when there is none.
  bool MergeBounds(btDbvtVolume& bounds) const;

  static constexpr std::size_t kPackedBatch = 32;

 private:
  struct Leaf {
    btDbvtVolume volume;
    Collider* trigger;
  };
  // Tree walks skip the marked leaves of triggers that left the packed tree.
  struct Live : btDbvt::ICollide {
    explicit Live(btDbvt::ICollide& inner) : inner(inner) {}
    btDbvt::ICollide& inner;
    void Process(const btDbvtNode* leaf) override {
      if (leaf->data) inner.Process(leaf);
    }
  };

  static btDbvtVolume VolumeOf(const Collider& trigger);
  bool IsPacked(const btDbvtNode* node) const;
  const btDbvtNode* PackedRoot() const { return packedLive_ > 0 ? packed_.data() : nullptr; }
  std::span<const btDbvtNode> PackedNodes() const { return {packed_.data(), packedNodes_}; }
  void Pack();
  btDbvtNode* Build(std::size_t first, std::size_t last, btDbvtNode* parent, std::size_t& next);

  btDbvt loose_;
  // The root first; only the first packedNodes_ are the tree's (the rest is room kept from earlier builds, so a
  // build writes each node once).
  std::vector<btDbvtNode> packed_;
  std::size_t packedNodes_ = 0;
  std::size_t packedLive_ = 0;
  btNodeStack stack_;  // kept between walks so they allocate nothing
  btAlignedObjectArray<const btDbvtNode*> rayStack_;
  // A bulk build's leaves, the staged ones first, and their order: Morton code above, index into leaves_ below.
  std::vector<Leaf> leaves_;
  std::vector<std::uint64_t> order_;
};

template <class Visit>
void TriggerTree::RayTest(const btVector3& from, const btVector3& to, Visit&& visit) {
  struct Each : btDbvt::ICollide {
    std::remove_reference_t<Visit>* visit;
    void Process(const btDbvtNode* leaf) override { (*visit)(*static_cast<Collider*>(leaf->data)); }
  } each;
  each.visit = &visit;
  Live live(each);
  btVector3 direction = to - from;
  direction.normalize();
  const btVector3 inverse(direction[0] == 0 ? BT_LARGE_FLOAT : 1 / direction[0],
                          direction[1] == 0 ? BT_LARGE_FLOAT : 1 / direction[1],
                          direction[2] == 0 ? BT_LARGE_FLOAT : 1 / direction[2]);
  unsigned int signs[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
  const btScalar lambda = direction.dot(to - from);
  const btVector3 zero(0, 0, 0);
  for (const btDbvtNode* root : {PackedRoot(), static_cast<const btDbvtNode*>(loose_.m_root)}) {
    if (root) loose_.rayTestInternal(root, from, to, inverse, signs, lambda, zero, zero, rayStack_, live);
  }
}

}  // namespace engine
