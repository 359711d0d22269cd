/*
 * Checks that destruction inside running frames reuses memory: after two warm-up frames, twenty
 * more must pass without a heap allocation. A Destroyer hands a few victims per frame to the
 * engine, either as whole objects or as their Chained components. Chained can point at a partner,
 * so that one destruction asks for another while it runs. The drop in the object count shows that
 * the victims really went.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "tests/support/AllocationCounter.h"

namespace engine {
namespace {

// Destroys its partner object from its own destruction step, as a can stack going with its racer would.
struct Chained : Component {
  Ref<SceneObject> partner;
  void OnDestroy() override {
    if (SceneObject* other = partner.Get()) GetEngine().Destroy(*other);
  }
};

enum class Doomed { Objects, Components, ObjectsThatDestroyOthers };

// Every frame step destroys the next `perFrame` of the victims.
struct Destroyer : Component {
  Doomed what = Doomed::Objects;
  std::vector<Ref<SceneObject>> victims;
  std::size_t next = 0;
  std::size_t perFrame = 0;
  void OnFrame() override {
    for (std::size_t i = 0; i < perFrame && next < victims.size(); ++i, ++next) {
      // The Ref is dereferenced unchecked, so the next victim must still be alive. Partners are
      // kept out of the list, so no earlier destruction reaches a later victim.
      SceneObject& victim = *victims[next];
      if (what == Doomed::Components) {
        GetEngine().Destroy(*victim.GetComponent<Chained>());
      } else {
        GetEngine().Destroy(victim);
      }
    }
  }
};

struct DestructionCase {
  const char* name;
  Doomed what;
  std::size_t objectsGone;  // per victim
};

TEST(EngineDestructionTest, FramesThatDestroyObjectsAllocateNothingOnceWarmedUp) {
  const DestructionCase cases[] = {
      {"objects with a child", Doomed::Objects, 2},
      {"components", Doomed::Components, 0},
      {"objects whose destruction steps destroy others", Doomed::ObjectsThatDestroyOthers, 4}};
  constexpr std::size_t kPerFrame = 4, kWarmFrames = 2, kFrames = 20;
  for (const DestructionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    auto& destroyer = engine.CreateObject("Destroyer").AddComponent<Destroyer>();
    destroyer.what = c.what;
    destroyer.perFrame = kPerFrame;
    // One victim for every slot of every frame, 4 * (2 + 20) = 88, so the measured frames never
    // run out of work.
    for (std::size_t i = 0; i < kPerFrame * (kWarmFrames + kFrames); ++i) {
      SceneObject& victim = engine.CreateObject("Victim");
      engine.CreateObject("Child", &victim.GetTransform());
      auto& chained = victim.AddComponent<Chained>();
      if (c.what == Doomed::ObjectsThatDestroyOthers) {
        SceneObject& partner = engine.CreateObject("Partner");
        engine.CreateObject("Child", &partner.GetTransform());
        chained.partner = partner;
      }
      destroyer.victims.emplace_back(victim);
    }
    for (std::size_t i = 0; i < kWarmFrames; ++i) engine.RunFrame(0.02);
    const std::size_t before = engine.ObjectCount();
    testsupport::AllocationScope allocations;
    for (std::size_t i = 0; i < kFrames; ++i) engine.RunFrame(0.02);
    EXPECT_EQ(allocations.Count(), 0u);
    // The measured frames take 80 victims. With partners that makes 320 objects: victim, partner
    // and a child under each.
    EXPECT_EQ(before - engine.ObjectCount(), kFrames * kPerFrame * c.objectsGone);
  }
}

}  // namespace
}  // namespace engine
