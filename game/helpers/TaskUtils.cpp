#include "game/helpers/TaskUtils.h"

#include <utility>

#include "engine/core/Component.h"
#include "engine/tasks/RoutineScheduler.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "game/helpers/SingletonHelper.h"

namespace SceneHelpers {

namespace {

// Its first step runs inside StartRoutine and suspends on the instruction; its second completes the task.
engine::Routine WaitForYield(engine::WaitInstruction yieldInstruction, engine::TaskCompletionSource<> taskSource) {
  co_await yieldInstruction;
  taskSource.SetResult();
}

}  // namespace

engine::Task<> TaskUtils::WaitForSeconds(float seconds) {
  return WaitForYieldInstruction(engine::WaitInstruction::Seconds(seconds));
}

engine::Task<> TaskUtils::WaitForSecondsRealtime(float seconds) {
  return WaitForYieldInstruction(engine::WaitInstruction::RealSeconds(seconds));
}

engine::Task<> TaskUtils::WaitForSeconds(float seconds, bool realtime) {
  return realtime ? WaitForSecondsRealtime(seconds) : WaitForSeconds(seconds);
}

engine::Task<> TaskUtils::WaitForUpdate() { return WaitForYieldInstruction(std::nullopt); }

engine::Task<> TaskUtils::WaitForFixedUpdate() {
  return WaitForYieldInstruction(engine::WaitInstruction::PhysicsStep());
}

engine::Task<> TaskUtils::WaitForEndOfFrame() { return WaitForYieldInstruction(engine::WaitInstruction::EndOfFrame()); }

engine::Task<> TaskUtils::WaitForYieldInstruction(std::optional<engine::WaitInstruction> yieldInstruction) {
  engine::TaskCompletionSource<> taskSource;
  engine::Task<> task = taskSource.GetTask();
  engine::Component* host = SingletonHelper::Behaviour().Get();
  // A host that is inactive or on its way out cannot run routines either; this library never switches it off.
  if (host && engine::RoutineScheduler::CanStart(*host)) {
    engine::StartRoutine(
        *host, WaitForYield(yieldInstruction.value_or(engine::WaitInstruction::NextFrame()), std::move(taskSource)));
  } else {
    taskSource.SetCancelled();
  }
  return task;
}

}  // namespace SceneHelpers
