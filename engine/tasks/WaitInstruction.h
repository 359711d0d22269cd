#pragma once

namespace engine {

// What a routine waits for. A small value: the kind, and for the time kinds the seconds. The default, NextFrame,
// stands for "no instruction".
struct WaitInstruction {
  enum class Kind {
    NextFrame,    // the next frame, after its frame steps
    Seconds,      // scaled game time; stands still at time scale 0
    RealSeconds,  // real time, whatever the time scale
    PhysicsStep,  // the end of the next physics step (of the current one when asked for inside a physics step)
    EndOfFrame,   // the end of the current frame, after drawing
  };

  Kind kind = Kind::NextFrame;
  float seconds = 0;  // s; Seconds and RealSeconds only, zero or less means the next frame

  static constexpr WaitInstruction NextFrame() { return {}; }
  static constexpr WaitInstruction Seconds(float s) { return {Kind::Seconds, s}; }
  static constexpr WaitInstruction RealSeconds(float s) { return {Kind::RealSeconds, s}; }
  static constexpr WaitInstruction PhysicsStep() { return {Kind::PhysicsStep, 0}; }
  static constexpr WaitInstruction EndOfFrame() { return {Kind::EndOfFrame, 0}; }

  friend constexpr bool operator==(const WaitInstruction&, const WaitInstruction&) = default;
};

}  // namespace engine
