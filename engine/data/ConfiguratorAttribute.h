#pragma once

#include <string>
#include <utility>

#include "engine/data/FieldMarker.h"

namespace engine {

// The parameter editor's markers. A field marked with the base alone gets no editing row; each derived kind gives
// one row of its widget. `Name` is the row's label; empty means the field's name. The kinds are one family and
// stay together in this header.
class ConfiguratorAttribute : public FieldMarker {
 public:
  explicit ConfiguratorAttribute(std::string name = {}) : Name(std::move(name)) {}
  std::string Name;
};

class BoolFromConfiguratorAttribute : public ConfiguratorAttribute {
 public:
  using ConfiguratorAttribute::ConfiguratorAttribute;
};

class IntFromConfiguratorAttribute : public ConfiguratorAttribute {
 public:
  using ConfiguratorAttribute::ConfiguratorAttribute;
};

class FloatFromConfiguratorAttribute : public ConfiguratorAttribute {
 public:
  using ConfiguratorAttribute::ConfiguratorAttribute;
};

class SliderFloatFromConfiguratorAttribute : public ConfiguratorAttribute {
 public:
  SliderFloatFromConfiguratorAttribute(std::string name, float min, float max)
      : ConfiguratorAttribute(std::move(name)), Min(min), Max(max) {}
  float Min;  // the slider's range
  float Max;
};

class Vector3FromConfiguratorAttribute : public ConfiguratorAttribute {
 public:
  using ConfiguratorAttribute::ConfiguratorAttribute;
};

}  // namespace engine
