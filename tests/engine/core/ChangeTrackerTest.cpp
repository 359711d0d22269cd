/*
 * Checks that each reader of the change tracker gets its own list of changed items, and that
 * taking it empties it for that reader alone. The tests watch transforms, move objects directly or
 * through their parent, and compare the names visited. They also change and unwatch things from
 * inside the visiting callback, and count allocations over repeated takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ChangeTracker.h"
#include "engine/core/Engine.h"
#include "tests/support/AllocationCounter.h"

namespace engine {
namespace {

// Two readers over a parent with a child and an unrelated object; each watch's item is its object's name.
class ChangeTrackerTest : public ::testing::Test {
 protected:
  using Names = std::vector<std::string>;

  Names Take(ChangeTracker::ReaderId reader) {
    Names names;
    // The tracker hands back the untyped pointer given when the watch was made, so the cast must
    // name that same type.
    tracker.TakeChanges(reader, [&](void* item) { names.push_back(static_cast<SceneObject*>(item)->Name()); });
    return names;
  }
  ChangeTracker::WatchId Watch(ChangeTracker::ReaderId reader, SceneObject& object) {
    return tracker.Watch(reader, object.GetTransform(), &object);
  }
  // Runs before the members are destroyed, while the engine and its tracker still exist.
  void TearDown() override {
    tracker.RemoveReader(a);
    tracker.RemoveReader(b);
  }

  Engine engine;
  ChangeTracker& tracker = engine.Changes();
  SceneObject& parent = engine.CreateObject("parent");
  SceneObject& child = engine.CreateObject("child", &parent.GetTransform());
  SceneObject& other = engine.CreateObject("other");
  ChangeTracker::ReaderId a = tracker.AddReader();
  ChangeTracker::ReaderId b = tracker.AddReader();
};

TEST_F(ChangeTrackerTest, ReadersSeeTheSameChangesWithoutDisturbingEachOther) {
  Watch(a, child);
  Watch(a, other);
  Watch(b, child);
  parent.GetTransform().SetPosition({1, 0, 0});  // moves the child too
  other.GetTransform().SetLocalScale({2, 2, 2});
  child.GetTransform().SetLocalPosition({0, 1, 0});  // a second change of the child: listed once
  // The parent's move reached the child before the other object changed, so the child comes first.
  EXPECT_EQ(Take(a), (Names{"child", "other"}));
  EXPECT_EQ(Take(a), Names{});
  EXPECT_EQ(Take(b), Names{"child"});
  other.GetTransform().SetParent(&parent.GetTransform());
  EXPECT_EQ(Take(a), Names{"other"});
  EXPECT_EQ(Take(b), Names{});
}

TEST_F(ChangeTrackerTest, UnwatchedItemsAreNotVisitedAndChangesMadeWhileTakingComeInTheSameTake) {
  ChangeTracker::WatchId childWatch = Watch(a, child);
  Watch(a, other);
  ChangeTracker::WatchId parentWatch = Watch(a, parent);
  parent.GetTransform().SetPosition({1, 0, 0});
  other.GetTransform().SetPosition({1, 0, 0});
  tracker.Unwatch(childWatch);
  // Unwatching also resets the caller's id, so it can't be used again by mistake.
  EXPECT_EQ(childWatch, ChangeTracker::kNoWatch);
  Names seen;
  tracker.TakeChanges(a, [&](void* item) {
    auto& object = *static_cast<SceneObject*>(item);
    seen.push_back(object.Name());
    if (&object == &parent) {
      tracker.Unwatch(parentWatch);                 // its own, already being visited
      other.GetTransform().SetPosition({2, 0, 0});  // already listed: not again
      child.GetTransform().SetPosition({3, 0, 0});  // no longer watched
    }
  });
  EXPECT_EQ(seen, (Names{"parent", "other"}));
  Watch(a, child);
  child.GetTransform().SetPosition({5, 0, 0});
  seen.clear();
  tracker.TakeChanges(a, [&](void* item) {
    seen.push_back(static_cast<SceneObject*>(item)->Name());
    // The earlier take took the other object off the list, so this move lists it anew and the
    // running take visits it as well.
    if (item == &child) other.GetTransform().SetPosition({4, 0, 0});
  });
  EXPECT_EQ(seen, (Names{"child", "other"}));
}

TEST_F(ChangeTrackerTest, SteadyChangesAndTakesAllocateNothing) {
  std::vector<SceneObject*> objects;
  for (int i = 0; i < 64; ++i) {
    // All 64 hang from one parent, so a single move changes each of them.
    objects.push_back(&engine.CreateObject(std::to_string(i), &parent.GetTransform()));
    Watch(a, *objects.back());
    Watch(b, *objects.back());
  }
  std::size_t visits = 0;
  const auto cycle = [&] {
    parent.GetTransform().SetPosition({static_cast<float>(visits), 0, 0});
    tracker.TakeChanges(a, [&](void*) { ++visits; });
    tracker.TakeChanges(b, [&](void*) { ++visits; });
  };
  // The first cycle runs uncounted, to let the lists grow to their full size.
  cycle();
  const testsupport::AllocationScope scope;
  for (int i = 0; i < 10; ++i) cycle();
  EXPECT_EQ(scope.Count(), 0u);
  // 64 objects seen by two readers are 128 visits a cycle, over one uncounted and ten counted
  // cycles.
  EXPECT_EQ(visits, 11u * 128u);
}

}  // namespace
}  // namespace engine
