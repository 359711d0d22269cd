#pragma once

namespace engine {

// The predefined kinds of tap a haptic service can play, from the lightest to the strongest.
enum class HapticTap {
  Selection,  // the short tick of a choice being made
  Light,
  Medium,
  Heavy,
};

}  // namespace engine
