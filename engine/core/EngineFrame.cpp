/*
 * Advances the engine's clocks and runs one frame's steps, phases and end-of-frame work in a fixed
 * order. Real time is capped, then scaled, then added to an accumulator that pays for physics
 * steps of fixed length; what is left carries over to the next frame. Queued destruction runs
 * after the frame steps and before a pending scene load, so drawing sees the result of both.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/Errors.h"

// Time and the frame loop.
namespace engine {

namespace {

// Rounding slack when comparing accumulated seconds, far below any step length.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

void Engine::SetFixedDeltaTime(double seconds) {
  // Zero would keep the physics loop in RunFrame from ever using up its accumulator. The negated
  // test also turns away NaN.
  if (!(seconds > 0.0) || !std::isfinite(seconds)) {
    throw InvalidOperationError(fmt::format("Engine::SetFixedDeltaTime(): must be > 0, got {}", seconds));
  }
  settings_.fixedDeltaTime = seconds;
}

void Engine::SetTimeScale(double scale) {
  if (!(scale >= 0.0) || !std::isfinite(scale)) {
    throw InvalidOperationError(fmt::format("Engine::SetTimeScale(): must be >= 0, got {}", scale));
  }
  settings_.timeScale = scale;
}

SubscriptionToken Engine::AddPhaseHook(Phase phase, std::function<void()> hook) {
  return phases_[static_cast<int>(phase)].Subscribe(std::move(hook));
}

void Engine::RemovePhaseHook(Phase phase, SubscriptionToken token) {
  phases_[static_cast<int>(phase)].Unsubscribe(token);
}

void Engine::RunPhase(Phase phase) {
  auto& hooks = phases_[static_cast<int>(phase)];
  if (hooks.Empty()) return;
  try {
    hooks.Invoke();
  } catch (...) {
    ReportUnhandledError("Engine", std::current_exception());
  }
}

void Engine::RunFrame(double dt) {
  if (inFrame_) throw InvalidOperationError("Engine::RunFrame(): called from inside a frame");
  if (stepDepth_ > 0) throw InvalidOperationError("Engine::RunFrame(): called from inside a step");
  if (loadingScene_) throw InvalidOperationError("Engine::RunFrame(): called from inside a scene load");
  // A bad dt still runs a whole frame, just with no time added.
  if (!(dt >= 0.0) || !std::isfinite(dt)) dt = 0.0;
  inFrame_ = true;
  // Clears the flag even when a rethrowing handler ends the frame, or every later RunFrame would
  // be refused.
  struct FrameGuard {
    bool& flag;
    ~FrameGuard() { flag = false; }
  } guard{inFrame_};
  ++frameCount_;

  realtime_ += dt;
  // With the default settings and an empty accumulator, a dt of 0.5 counts as 0.333: 16 physics
  // steps use 0.32 and about 0.013 stays over.
  const double capped = std::min(dt, settings_.maximumDeltaTime);
  unscaledDeltaTime_ = capped;
  unscaledTime_ += capped;
  deltaTime_ = capped * settings_.timeScale;
  time_ += deltaTime_;
  accumulator_ += deltaTime_;

  // A list that is not walked this frame (physics with time stopped) must not gather removed slots.
  for (int list = 0; list < kStepLists; ++list) CompactStepList(static_cast<StepList>(list));
  RunPendingFirstFrames();
  // The slack lets a sum that rounding left just short of a step still count, so the accumulator
  // can end slightly below zero.
  while (accumulator_ + kTimeEpsilon >= settings_.fixedDeltaTime) {
    accumulator_ -= settings_.fixedDeltaTime;
    fixedTime_ += settings_.fixedDeltaTime;
    inPhysicsStep_ = true;
    detail::ScopeExit stepped{[this] { inPhysicsStep_ = false; }};
    RunPendingFirstFrames();
    StepAll(kPhysicsList);
    RunPhase(Phase::PhysicsSimulate);
    RunPhase(Phase::AfterPhysicsStep);
  }
  RunPhase(Phase::Input);
  RunPendingFirstFrames();
  StepAll(kFrameList);
  RunPhase(Phase::AfterFrameSteps);
  StepAll(kAfterFrameList);
  ProcessDestroyQueue();
  if (loadPending_) {
    // Cleared before loading, so a load that the builder itself asks for is kept for the next
    // frame.
    loadPending_ = false;
    inFrame_ = false;
    std::string name = std::exchange(pendingSceneName_, {});
    const std::string owner = fmt::format("Engine::LoadScene(): '{}'", name);
    // Whoever asked cannot catch a failing builder here; report it and finish the frame.
    try {
      DoLoadScene(std::move(name), std::exchange(pendingSceneBuilder_, {}));
    } catch (...) {
      ReportUnhandledError(owner, std::current_exception());
    }
    inFrame_ = true;
  }
  RunPhase(Phase::Draw);
  RunPhase(Phase::EndOfFrame);
}

double Engine::PhysicsStepFraction() const { return std::clamp(accumulator_ / settings_.fixedDeltaTime, 0.0, 1.0); }

void Engine::RunFor(double seconds, double frameDt) {
  if (!(frameDt > 0.0))
    throw InvalidOperationError(fmt::format("Engine::RunFor(): frameDt must be > 0, got {}", frameDt));
  if (!(seconds > 0.0)) return;  // also NaN, which would make the frame count below undefined
  // Rounds up: 0.05 s in frames of 0.02 gives 3. The slack stops a quotient a hair above a whole
  // number from adding a frame.
  const auto frames = static_cast<std::uint64_t>(std::ceil(seconds / frameDt - kTimeEpsilon));
  for (std::uint64_t i = 0; i < frames; ++i) RunFrame(frameDt);
}

}  // namespace engine
