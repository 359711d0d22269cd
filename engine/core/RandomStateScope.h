#pragma once

#include "engine/core/Random.h"

namespace engine {

// Puts the shared generator back as it was when the scope began, however the scope ends (an exception included).
class RandomStateScope {
 public:
  RandomStateScope() : saved_(Random::GetState()) {}
  ~RandomStateScope() { Random::SetState(saved_); }
  RandomStateScope(const RandomStateScope&) = delete;
  RandomStateScope& operator=(const RandomStateScope&) = delete;

 private:
  RandomGenerator::State saved_;
};

}  // namespace engine
