/*
 * Links watches into a list per transform, threaded by index through one shared array. A change
 * walks the transform's list and queues each watch with its reader, and listSlot ties the watch to
 * its queue entry so that it is queued once and can be dropped in place.
 */
#include "engine/core/ChangeTracker.h"

#include <cassert>

#include "engine/core/Transform.h"

namespace engine {

ChangeTracker::ReaderId ChangeTracker::AddReader() {
  for (std::size_t i = 0; i < readers_.size(); ++i) {
    if (!readers_[i].live) {
      readers_[i].live = true;
      return static_cast<ReaderId>(i);
    }
  }
  readers_.emplace_back().live = true;
  return static_cast<ReaderId>(readers_.size() - 1);
}

void ChangeTracker::RemoveReader(ReaderId reader) {
  assert(reader < readers_.size() && readers_[reader].live && "ChangeTracker::RemoveReader(): unknown reader");
  for (WatchId id = 0; id < watches_.size(); ++id) {
    if (watches_[id].transform && watches_[id].reader == reader) {
      // A copy, since Unwatch() sets its argument to kNoWatch and would overwrite the loop
      // counter.
      WatchId watch = id;
      Unwatch(watch);
    }
  }
  readers_[reader].changed.clear();
  readers_[reader].live = false;
}

ChangeTracker::WatchId ChangeTracker::Watch(ReaderId reader, Transform& transform, void* item) {
  assert(reader < readers_.size() && readers_[reader].live && "ChangeTracker::Watch(): unknown reader");
  WatchId id;
  if (freeWatches_.empty()) {
    id = static_cast<WatchId>(watches_.size());
    watches_.emplace_back();
    // Room for every watch to be freed, so that dropping one never allocates.
    freeWatches_.reserve(watches_.capacity());
  } else {
    id = freeWatches_.back();
    freeWatches_.pop_back();
  }
  // Taken only after emplace_back(), which may move the records.
  WatchRecord& record = watches_[id];
  record.transform = &transform;
  record.item = item;
  record.reader = reader;
  record.next = transform.firstWatch_;
  record.listSlot = 0;
  transform.firstWatch_ = id;
  return id;
}

void ChangeTracker::Unwatch(WatchId& watch) {
  if (watch == kNoWatch) return;
  const WatchId id = watch;
  watch = kNoWatch;
  WatchRecord& record = watches_[id];
  assert(record.transform && "ChangeTracker::Unwatch(): the watch was already dropped");
  // Unlinked from its transform's short list of watches.
  for (WatchId* link = &record.transform->firstWatch_; *link != kNoWatch; link = &watches_[*link].next) {
    if (*link == id) {
      *link = record.next;
      break;
    }
  }
  // Blanked, not erased, so the slots of later entries stay right: listSlot 3 blanks changed[2]
  // and the entry at index 3 keeps listSlot 4.
  if (record.listSlot != 0) readers_[record.reader].changed[record.listSlot - 1] = kNoWatch;
  // Clears transform too, which marks the record as free for RemoveReader() and the assert above.
  record = WatchRecord{};
  freeWatches_.push_back(id);
}

std::size_t ChangeTracker::PendingChanges(ReaderId reader) const { return readers_[reader].changed.size(); }

void ChangeTracker::Changed(Transform& transform) {
  for (WatchId id = transform.firstWatch_; id != kNoWatch; id = watches_[id].next) {
    WatchRecord& record = watches_[id];
    if (record.listSlot != 0) continue;
    auto& changed = readers_[record.reader].changed;
    changed.push_back(id);
    // The size after the push is the index plus one, so the first entry gets 1 and 0 still means
    // unlisted.
    record.listSlot = static_cast<std::uint32_t>(changed.size());
  }
}

}  // namespace engine
