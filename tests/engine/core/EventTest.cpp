/*
 * Exercises events and the subscription object that ties a handler to one component's event. The
 * event tests fix what a running dispatch does when handlers subscribe, unsubscribe, dispatch
 * again or throw: it works from the handlers present when it began. The last test follows
 * subscriptions across owners, through explicit release, scope exit and the owner's destruction.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/EventSubscription.h"

namespace engine {
namespace {

TEST(EventTest, HandlersRunInOrderAndUnsubscribeByToken) {
  Event<int> event;
  std::vector<int> calls;
  const auto a = event.Subscribe([&](int v) { calls.push_back(v); });
  event.Subscribe([&](int v) { calls.push_back(v * 10); });
  event.Invoke(1);
  event.Unsubscribe(a);
  event.Unsubscribe(a);  // twice is harmless
  event.Unsubscribe(12345);
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<int>{1, 10, 20}));
  EXPECT_EQ(event.HandlerCount(), 1u);
}

TEST(EventTest, DispatchRunsOverTheHandlersAsTheyWereWhenItBegan) {
  Event<> event;
  std::vector<char> calls;
  // Zero stands for no subscription yet; the first handler tests `late` against it so as to
  // subscribe just once.
  SubscriptionToken b = 0;
  SubscriptionToken late = 0;
  // Captures by reference, because `b` receives its token only after this handler exists.
  event.Subscribe([&] {
    calls.push_back('a');
    event.Unsubscribe(b);  // b was in the snapshot: still called this time
    if (late == 0) late = event.Subscribe([&] { calls.push_back('l'); });  // first called next time
  });
  b = event.Subscribe([&] { calls.push_back('b'); });
  // Many subscriptions while dispatching must not move the running handler.
  event.Subscribe([&] {
    calls.push_back('c');
    for (int i = 0; i < 100; ++i) event.Subscribe([] {});
  });
  event.Invoke();
  EXPECT_EQ(calls, (std::vector<char>{'a', 'b', 'c'}));
  calls.clear();
  event.Invoke();
  EXPECT_EQ(calls, (std::vector<char>{'a', 'c', 'l'}));
}

TEST(EventTest, NestedDispatchSeesRemovalsMadeBeforeIt) {
  Event<int> event;
  std::vector<int> calls;
  SubscriptionToken second = 0;
  event.Subscribe([&](int depth) {
    calls.push_back(depth);
    if (depth == 0) {
      event.Unsubscribe(second);
      event.Invoke(1);
    }
  });
  second = event.Subscribe([&](int depth) { calls.push_back(100 + depth); });
  event.Invoke(0);
  // The first handler logs 0, and its nested dispatch, now without the second handler, adds 1. The
  // outer dispatch still holds the second and ends with 100.
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 100}));
}

TEST(EventTest, ThrowingHandlerEndsDispatchAndLeavesEventUsable) {
  Event<> event;
  int after = 0;
  SubscriptionToken thrower = event.Subscribe([] { throw std::runtime_error("x"); });
  event.Subscribe([&] { ++after; });
  EXPECT_THROW(event.Invoke(), std::runtime_error);
  // The exception skips the handlers behind the thrower, but only for that dispatch.
  EXPECT_EQ(after, 0);
  event.Unsubscribe(thrower);
  event.Invoke();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(event.HandlerCount(), 1u);
}

struct Ringer : Component {
  Event<int> rang;
};

TEST(EventTest, ASubscriptionLetsGoOnSetResetAndDestructionAndForgetsADestroyedOwner) {
  Engine engine;
  Ringer& first = engine.CreateObject("first").AddComponent<Ringer>();
  Ringer& second = engine.CreateObject("second").AddComponent<Ringer>();
  std::vector<int> heard;
  {
    // Scoped so that its destructor runs while both components are still alive.
    EventSubscription<&Ringer::rang> subscription;
    subscription.Set(first, [&](int value) { heard.push_back(value); });
    first.rang.Invoke(1);
    subscription.Set(second, [&](int value) { heard.push_back(10 * value); });
    EXPECT_TRUE(first.rang.Empty()) << "Set lets go of the previous owner";
    second.rang.Invoke(2);
    subscription.Reset();
    second.rang.Invoke(3);
    subscription.Set(second, [&](int value) { heard.push_back(100 * value); });
  }
  EXPECT_TRUE(second.rang.Empty()) << "the destructor lets go";
  EXPECT_EQ(heard, (std::vector<int>{1, 20}));

  EventSubscription<&Ringer::rang> outliving;
  outliving.Set(first, [](int) {});
  engine.Destroy(first.GetSceneObject());
  // Carries out the queued destruction, so that the Reset below meets an owner that no longer
  // exists.
  engine.RunFrame(0.01);
  outliving.Reset();  // the owner is gone: nothing to let go of
  // An empty Ref is accepted as owner and leaves the subscription usable for the next Set.
  outliving.Set(Ref<Ringer>(), [](int) {});
  outliving.Set(second, [&](int value) { heard.push_back(value); });
  second.rang.Invoke(4);
  EXPECT_EQ(heard.back(), 4);
}

}  // namespace
}  // namespace engine
