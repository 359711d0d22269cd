/*
 * Checks how Ref behaves while its target lives, after the target is destroyed and when it never
 * had one. Objects and components belong to the Engine, and a Ref observes them without keeping
 * them alive. Comparison with nullptr asks about life, while comparison between Refs asks about
 * identity.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/core/Engine.h"

namespace engine {
namespace {

struct Base : Component {};
struct Derived : Base {};

TEST(RefTest, ComparesEqualToNoneOnceTheTargetIsGone) {
  Engine engine;
  SceneObject& object = engine.CreateObject("a");
  Derived& component = object.AddComponent<Derived>();
  Ref<SceneObject> objectRef(object);
  Ref<Base> componentRef(component);  // converts to a base
  Ref<SceneObject> copy = objectRef;

  engine.Destroy(object);
  EXPECT_TRUE(objectRef != nullptr) << "alive until the end of the frame";
  EXPECT_EQ(componentRef.Get(), &component);
  // Destroy only marks the object; the end of this frame removes it together with its component,
  // so the plain references must not be used below.
  engine.RunFrame(0.01);

  EXPECT_TRUE(objectRef == nullptr);
  EXPECT_TRUE(copy == nullptr);
  EXPECT_TRUE(componentRef == nullptr);
  EXPECT_FALSE(componentRef);
  EXPECT_TRUE(componentRef.Destroyed());
  EXPECT_EQ(componentRef.Get(), nullptr);
  EXPECT_THROW(componentRef->Enabled(), MissingReferenceError);
  EXPECT_TRUE(objectRef == copy) << "identity survives destruction";
}

TEST(RefTest, EmptyRefAndChecks) {
  Ref<SceneObject> none;
  EXPECT_TRUE(none == nullptr);
  // A Ref that was never set is null but not destroyed, and so throws a different error.
  EXPECT_FALSE(none.Destroyed());
  EXPECT_THROW(none->Name(), NullReferenceError);

  Engine engine;
  SceneObject& a = engine.CreateObject("a");
  Base& base = a.AddComponent<Base>();
  Derived& derived = a.AddComponent<Derived>();
  EXPECT_EQ(RefCast<Derived>(Ref<Base>(base)).Get(), nullptr);
  EXPECT_EQ(RefCast<Derived>(Ref<Base>(derived)).Get(), &derived);
  EXPECT_TRUE(Ref<Component>(derived) == Ref<Derived>(derived));
  EXPECT_FALSE(Ref<Component>(derived) == Ref<Component>(base));
}

TEST(RefTest, WorksAsAKeyByIdentity) {
  Engine engine;
  SceneObject& a = engine.CreateObject("a");
  SceneObject& b = engine.CreateObject("b");
  std::unordered_set<Ref<SceneObject>> set{Ref(a), Ref(b), Ref(a)};
  EXPECT_EQ(set.size(), 2u);
  // Hash and equality must not change when a target dies, or the set could no longer find its
  // entries.
  engine.DestroyImmediate(a);
  EXPECT_EQ(set.size(), 2u);
  int dead = 0;
  for (const auto& ref : set) dead += ref == nullptr ? 1 : 0;
  EXPECT_EQ(dead, 1);
  EXPECT_EQ(set.count(Ref(b)), 1u);
}

}  // namespace
}  // namespace engine
