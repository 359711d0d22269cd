#pragma once

#include <string>

namespace engine {

class TypeInfo;
struct EnumInfo;

// A named input of an animation graph, set by game code: {"name": "Fly", "type": "Bool"}.
struct AnimationParameter {
  enum class Type {
    Bool,
    Float,
    Trigger,  // a bool that a transition clears when it takes it
  };
  static const TypeInfo& StaticType();

  std::string name;
  Type type = Type::Bool;
  bool defaultBool = false;  // start value of a Bool
  float defaultFloat = 0;    // start value of a Float
};

const EnumInfo& ReflectEnum(AnimationParameter::Type*);
// "bool", "float", "trigger", for messages.
const char* ParameterTypeName(AnimationParameter::Type type);

}  // namespace engine
