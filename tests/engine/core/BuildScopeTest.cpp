/*
 * Checks when components are enabled and when build-end hooks run, using one log that both write
 * to, so that its order shows the order of the steps. Objects made inside nested scopes wait for
 * the outermost one to end; outside a scope they are enabled at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Logs its enable step, and whether the engine said a build was ending then.
class Enabling : public Component {
 public:
  explicit Enabling(Log& log) : log_(log) {}

 protected:
  void OnEnable() override {
    log_.push_back(GetSceneObject().Name() + (GetEngine().EndingBuild() ? " enabled in build" : " enabled"));
  }

 private:
  Log& log_;
};

class BuildScopeTest : public ::testing::Test {
 protected:
  void Make(const std::string& name) { engine.CreateObject(name).AddComponent<Enabling>(log); }

  // Declared before the engine and so destroyed after it: the components hold a reference to it.
  Log log;
  Engine engine;
};

TEST_F(BuildScopeTest, BuildEndHooksRunOnceAfterTheEnableStepsOfTheOutermostScope) {
  const SubscriptionToken token =
      engine.AddBuildEndHook([this] { log.push_back(engine.EndingBuild() ? "hook in build" : "hook"); });
  {
    Engine::BuildScope outer(engine);
    Make("a");
    {
      Engine::BuildScope inner(engine);
      Make("b");
    }
    EXPECT_TRUE(log.empty()) << "an inner scope's end waits for the outer one";
  }
  // The hook finds the build no longer ending, so its entry lacks the suffix.
  EXPECT_EQ(log, (Log{"a enabled in build", "b enabled in build", "hook"}));
  log.clear();
  Make("c");  // outside a scope: at once, and no hook
  EXPECT_EQ(log, Log{"c enabled"});
  engine.RemoveBuildEndHook(token);
  {
    Engine::BuildScope scope(engine);
    Make("d");
  }
  EXPECT_EQ(log, (Log{"c enabled", "d enabled in build"}));
}

}  // namespace
}  // namespace engine
