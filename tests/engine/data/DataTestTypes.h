/*
 * Gives the designer-data tests a small set of reflected enums, assets and components, and one
 * registry that knows them. Each type describes itself through StaticType or ReflectEnum, which
 * build their description on the first call and return the same object afterwards. The names given
 * to Field are the keys used in the JSON files and quoted in error messages, so renaming one
 * affects both test data and expected texts. TestRegistry ties the types to the loader: a test
 * passes it to an AssetDatabase, which then finds them by name.
 */
#pragma once

// Reflected types shared by the designer-data tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data/DataAsset.h"
#include "engine/data/Reflection.h"
#include "engine/data/Template.h"

namespace datatest {

using namespace engine;

// Fly is 5 and not 1, so code that mistakes an entry's position for its value gives a wrong
// result.
enum class Mode { Walk, Fly = 5 };
// The pointer is unnamed and not read; its type alone picks the overload for the enum.
inline const EnumInfo& ReflectEnum(Mode*) {
  static const EnumInfo info{"Mode", {{"Walk", 0}, {"Fly", 5}}};
  return info;
}

// Each value is a single bit, so they can be combined: X with Z is 1 + 4 = 5.
enum Axes : std::uint8_t { AxisX = 1, AxisY = 2, AxisZ = 4 };
inline const EnumInfo& ReflectEnum(Axes*) {
  static const EnumInfo info{"Axes", {{"X", AxisX}, {"Y", AxisY}, {"Z", AxisZ}}, true};
  return info;
}

// A plain struct without a base, used as a list element in Settings, where a problem in it gets a
// path such as tunings[0].count.
struct Tuning {
  static const TypeInfo& StaticType() {
    static const TypeInfo type =
        TypeInfo::Builder<Tuning>("Tuning").Field("count", &Tuning::count).Field("scale", &Tuning::scale).Build();
    return type;
  }
  std::int32_t count = 1;
  float scale = 1;
};

// Holds fields of many kinds in one asset: numbers, text, enums, lists, vectors, a curve and
// references. A key that matches no Field name is a problem, as 'sped' is in the validator test,
// so a new member needs its own Field line before files can set it.
class Settings : public DataAsset {
 public:
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Settings>("Settings")
                                     .Base<DataAsset>()
                                     .Field("title", &Settings::title)
                                     .Field("level", &Settings::level)
                                     .Field("big", &Settings::big)
                                     .Field("mode", &Settings::mode)
                                     .Field("tunings", &Settings::tunings)
                                     .Field("tint", &Settings::tint)
                                     .Field("ease", &Settings::ease)
                                     .Field("mask", &Settings::mask)
                                     .Field("spin", &Settings::spin)
                                     .Field("size", &Settings::size)
                                     .Field("corners", &Settings::corners)
                                     .Field("next", &Settings::next)
                                     .Field("segment", &Settings::segment)
                                     .Field("axes", &Settings::axes)
                                     .Field("lockedAxes", &Settings::lockedAxes)
                                     .Build();
    return type;
  }
  std::string title;
  std::int32_t level = 0;
  std::int64_t big = 0;
  Mode mode = Mode::Walk;
  std::vector<Tuning> tunings;
  glm::vec4 tint{1};
  AnimationCurve ease;
  LayerMask mask;
  // glm takes w first here, so this is the identity rotation.
  glm::quat spin{1, 0, 0, 0};
  glm::vec2 size{0};
  std::array<float, 2> corners{};
  // Refers to the asset's own type, so files can form chains of any length through it.
  Ref<Settings> next;
  Ref<Template> segment;
  // Starts at 0, no axis at all, which has no name in the enum.
  Axes axes{};
  Axes lockedAxes{};
};

// An abstract base: references may name it, templates cannot make it.
class Shape : public Component {
 public:
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Shape>("Shape").Field("size", &Shape::size).Build();
    return type;
  }
  virtual float Area() const = 0;
  float size = 1;
};

class Square : public Shape {
 public:
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Square>("Square").Base<Shape>().Build();
    return type;
  }
  float Area() const override { return size * size; }
};

// Throws from its constructor while failNext is set, to break a copy half-way.
class Fragile : public Component {
 public:
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Fragile>("Fragile").Build();
    return type;
  }
  Fragile() {
    if (failNext) throw InvalidOperationError("Fragile: made to fail");
  }
  // One switch for the whole program: a test that sets it must clear it again, or the next Fragile
  // made anywhere throws.
  static inline bool failNext = false;
};

// Has a reference of each kind the tests need: a scene object, another component, an asset, a
// template and the abstract Shape. The members after `shape` are not in StaticType; they are notes
// for tests to read and not data.
class Spinner : public Component {
 public:
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Spinner>("Spinner")
                                     .Field("speed", &Spinner::speed)
                                     .Field("enabledAtStart", &Spinner::enabledAtStart)
                                     .Field("target", &Spinner::target)
                                     .Field("partner", &Spinner::partner)
                                     .Field("settings", &Spinner::settings)
                                     .Field("spawn", &Spinner::spawn)
                                     .Field("shape", &Spinner::shape)
                                     .Build();
    return type;
  }
  float speed = 1;
  bool enabledAtStart = true;
  Ref<SceneObject> target;
  Ref<Spinner> partner;
  Ref<Settings> settings;
  Ref<Template> spawn;
  Ref<Shape> shape;

  // What the creation step saw: references must already be wired then.
  bool createdWithTarget = false;
  int createCount = 0;
  glm::vec3 positionAtCreate{0.0f};

 protected:
  // Records and checks nothing itself. Counting the calls, and not just setting a flag, lets a
  // test notice a second one.
  void OnCreate() override {
    ++createCount;
    createdWithTarget = target != nullptr;
    positionAtCreate = GetTransform().Position();
  }
};

class Marker : public Component {
 public:
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Marker>("Marker").Field("label", &Marker::label).Build();
    return type;
  }
  std::string label;
};

// The lambda runs once, on the first call. The registry is shared and not const, so a type that
// one test adds is seen by later tests in the same program.
inline TypeRegistry& TestRegistry() {
  static TypeRegistry registry = [] {
    TypeRegistry made;
    RegisterDataTypes(made);
    made.Register<Settings>();
    made.Register<Spinner>();
    made.Register<Marker>();
    made.Register<Shape>();
    made.Register<Square>();
    made.Register<Fragile>();
    return made;
  }();
  return registry;
}

}  // namespace datatest
