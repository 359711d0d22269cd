#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// An easing curve: keys with time, value and tangents, evaluated by cubic Hermite segments and held flat outside the
// first and last key. Designer data gives either a named easing or the key list.
class AnimationCurve {
 public:
  struct Key {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key, value per time
    float outTangent = 0;  // slope leaving the key
    friend bool operator==(const Key&, const Key&) = default;
  };

  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Key> keys);

  // "linear", "constant", "easeIn", "easeOut", "easeInOut" on [0, 1]; false for an unknown name.
  static bool FromName(std::string_view name, AnimationCurve& out);
  static const char* const* Names();  // null-terminated, for messages

  float Evaluate(float time) const;
  const std::vector<Key>& Keys() const { return keys_; }
  // The easing name it was made from, or empty for a key list.
  const std::string& EasingName() const { return name_; }

  friend bool operator==(const AnimationCurve& a, const AnimationCurve& b) { return a.keys_ == b.keys_; }

 private:
  std::vector<Key> keys_;
  std::string name_;
};

}  // namespace engine
