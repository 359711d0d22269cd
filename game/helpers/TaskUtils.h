#pragma once

#include <optional>

#include "engine/tasks/Task.h"
#include "engine/tasks/WaitInstruction.h"

namespace SceneHelpers {

// The engine's frame moments as awaitable tasks. Each wait runs as a routine on the helper host (SingletonHelper)
// and completes there, on the main thread, resuming the awaiting code at that moment of the frame: after a
// physics-step wait the code goes on inside the physics step, after an end-of-frame wait after drawing. A wait
// never completes before it returns; without a host the returned task is already cancelled, and awaiting it throws
// TaskCancelledError.
//
// Each wait has its own routine and task, whose memory comes from the engine's kept blocks (BlockMemory): once the
// routine scheduler has room for it, a wait allocates nothing.
//
// A wait is not bound to the component that awaits it. Code that may outlive its component takes a Ref before the
// first wait and ends quietly when it comes back empty:
//
//   engine::Task<> Blinker::Run() {
//     engine::Ref<Blinker> self(this);
//     for (;;) {
//       co_await TaskUtils::WaitForSeconds(0.5f);
//       if (self == nullptr) co_return;  // destroyed while waiting
//       Toggle();
//     }
//   }
class TaskUtils {
 public:
  TaskUtils() = delete;

  // Scaled game time: stands still while the time scale is 0. Zero or less completes at the next frame.
  static engine::Task<> WaitForSeconds(float seconds);
  static engine::Task<> WaitForSecondsRealtime(float seconds);
  static engine::Task<> WaitForSeconds(float seconds, bool realtime);
  // The next frame, after its frame steps.
  static engine::Task<> WaitForUpdate();
  // The end of the next physics step, after its simulation (of the current step when called inside one).
  static engine::Task<> WaitForFixedUpdate();
  // The end of the current frame, after it has been drawn.
  static engine::Task<> WaitForEndOfFrame();
  // Completes when the host's routine suspended on the instruction is resumed; none waits for the next frame.
  static engine::Task<> WaitForYieldInstruction(std::optional<engine::WaitInstruction> yieldInstruction = std::nullopt);
};

}  // namespace SceneHelpers
