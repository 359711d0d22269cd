#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {

class Transform;

// Which transforms moved, kept by the engine for any number of readers at once (physics, drawing, layout), none
// disturbing another. A reader watches the transforms it cares about, each with an item of its own (a pointer it
// chooses). Any change of a watched transform's world pose (its own position, rotation, scale or parent, or an
// ancestor's) puts that item on the reader's list of changes, once however often it changes, until the reader
// takes the list. Transforms nobody watches cost a check per change. Lists keep their capacity, so steady frames
// allocate nothing. Every Transform also counts its own changes (Transform::ChangeCount) for readers that poll.
// Main thread only.
class ChangeTracker {
 public:
  using ReaderId = std::uint32_t;
  using WatchId = std::uint32_t;
  static constexpr WatchId kNoWatch = std::numeric_limits<WatchId>::max();

  ChangeTracker() = default;
  ChangeTracker(const ChangeTracker&) = delete;
  ChangeTracker& operator=(const ChangeTracker&) = delete;

  ReaderId AddReader();
  // Drops the reader's watches and list; its id may be given out again.
  void RemoveReader(ReaderId reader);

  // Puts `item` on the reader's list at each later change of the transform's world pose. Drop the watch before
  // the transform goes.
  WatchId Watch(ReaderId reader, Transform& transform, void* item);
  // Drops the watch (and its item from the list) and sets it to kNoWatch; kNoWatch is ignored.
  void Unwatch(WatchId& watch);

  // Calls visit(item) for each watch of the reader whose transform changed since the reader last took its list,
  // once each, in the order of their first change, and empties the list. visit may watch and unwatch: an item
  // unwatched before its turn is skipped, and a change made by visit comes in the same call.
  template <class Visit>
  void TakeChanges(ReaderId reader, Visit&& visit);
  std::size_t PendingChanges(ReaderId reader) const;  // entries on the reader's list, dropped ones included
  std::size_t WatchCount() const { return watches_.size() - freeWatches_.size(); }

 private:
  friend class Transform;

  struct WatchRecord {
    Transform* transform = nullptr;  // nullptr: free
    void* item = nullptr;
    ReaderId reader = 0;
    WatchId next = kNoWatch;     // the transform's next watch
    std::uint32_t listSlot = 0;  // 1 + place on the reader's list; 0 while not on it
  };
  struct Reader {
    std::vector<WatchId> changed;  // kNoWatch: dropped while listed
    bool live = false;
  };

  // The transform's world pose changed; called for transforms that have watches.
  void Changed(Transform& transform);

  std::vector<WatchRecord> watches_;
  std::vector<WatchId> freeWatches_;
  std::vector<Reader> readers_;
};

template <class Visit>
void ChangeTracker::TakeChanges(ReaderId reader, Visit&& visit) {
  // By index: visit may add to the list (its own changes) or drop entries from it.
  for (std::size_t i = 0; i < readers_[reader].changed.size(); ++i) {
    const WatchId id = readers_[reader].changed[i];
    if (id == kNoWatch) continue;
    WatchRecord& record = watches_[id];
    record.listSlot = 0;
    visit(record.item);
  }
  readers_[reader].changed.clear();
}

}  // namespace engine
