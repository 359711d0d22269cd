#pragma once

#include <string>

namespace engine {

class TypeInfo;
struct EnumInfo;

// One test of a transition: {"parameter": "Speed", "mode": "Greater", "threshold": 0.1}.
struct AnimationCondition {
  enum class Mode {
    True,     // a Bool is true, or a Trigger is set
    False,    // a Bool is false
    Greater,  // a Float is above the threshold
    Less,     // a Float is below the threshold
  };
  static const TypeInfo& StaticType();

  std::string parameter;
  Mode mode = Mode::True;
  float threshold = 0;  // for Greater and Less
};

const EnumInfo& ReflectEnum(AnimationCondition::Mode*);

}  // namespace engine
