#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/AnimationCurve.h"
#include "engine/data/DataError.h"
#include "engine/data/DataReader.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/FieldKind.h"
#include "engine/data/LayerMask.h"

namespace engine {

class TypeInfo;

// How one value type is read from designer data. One per type, made by CodecOf<V>().
struct ValueCodec {
  FieldKind kind;
  const std::type_info* type;
  std::string (*describe)();  // "a number", "a list, each a Vector3 [x, y, z]", for messages
  void (*read)(const nlohmann::json& value, void* out, DataReader& reader);
  // Copies a value from one field of the type to another; nullptr for a type that cannot be copied.
  void (*copy)(const void* from, void* to) = nullptr;
  // A value may name other objects (references, or lists and records that may hold them): what it reads to
  // depends on the copy being built, so it is read for each copy rather than copied. Records are not looked into.
  bool mayHoldReferences = false;
  // References: whether an object may be the target, and the target's type name.
  bool (*accepts)(const Object* object) = nullptr;
  const char* targetName = nullptr;
  bool targetIsSceneObject = false;  // a Ref<SceneObject>, not to a component
};

// "a string", "the number 3", … for "expected X, found Y".
std::string DescribeJson(const nlohmann::json& value);
[[noreturn]] void ThrowExpected(const std::string& expected, const nlohmann::json& found);

// Reads the fields of a plain record; unknown members are errors.
std::string RecordDescription(const TypeInfo& type);
void ReadRecord(const TypeInfo& type, const nlohmann::json& value, void* self, DataReader& reader);

template <class V, class Enable = void>
struct FieldTraits;  // no specialisation: the type cannot be a reflected field

#define ENGINE_SCALAR_TRAITS(Type, Kind)                                          \
  template <>                                                                     \
  struct FieldTraits<Type> {                                                      \
    static constexpr FieldKind kind = FieldKind::Kind;                            \
    static std::string Describe();                                                \
    static void Read(const nlohmann::json& value, Type& out, DataReader& reader); \
  };
ENGINE_SCALAR_TRAITS(bool, Bool)
ENGINE_SCALAR_TRAITS(std::int32_t, Int32)
ENGINE_SCALAR_TRAITS(std::int64_t, Int64)
ENGINE_SCALAR_TRAITS(float, Float)
ENGINE_SCALAR_TRAITS(std::string, String)
ENGINE_SCALAR_TRAITS(glm::vec2, Vector2)
ENGINE_SCALAR_TRAITS(glm::vec3, Vector3)
ENGINE_SCALAR_TRAITS(glm::quat, Rotation)
ENGINE_SCALAR_TRAITS(glm::vec4, Color)
ENGINE_SCALAR_TRAITS(AnimationCurve, Curve)
ENGINE_SCALAR_TRAITS(LayerMask, LayerMask)
#undef ENGINE_SCALAR_TRAITS

template <class V>
const ValueCodec& CodecOf() {
  using Traits = FieldTraits<V>;
  static const ValueCodec codec = [] {
    ValueCodec made{Traits::kind, &typeid(V), &Traits::Describe,
                    [](const nlohmann::json& value, void* out, DataReader& reader) {
                      Traits::Read(value, *static_cast<V*>(out), reader);
                    }};
    if constexpr (std::is_copy_assignable_v<V>) {
      made.copy = [](const void* from, void* to) { *static_cast<V*>(to) = *static_cast<const V*>(from); };
    }
    if constexpr (requires { Traits::MayHoldReferences(); }) made.mayHoldReferences = Traits::MayHoldReferences();
    if constexpr (requires { Traits::Accepts(nullptr); }) {
      made.accepts = &Traits::Accepts;
      made.targetName = Traits::TargetName();
      made.targetIsSceneObject = Traits::targetIsSceneObject;
    }
    return made;
  }();
  return codec;
}

namespace detail {
std::int64_t ReadEnumNumber(const EnumInfo& info, const nlohmann::json& value);
void ReadListElement(const ValueCodec& codec, const nlohmann::json& value, std::size_t index, void* out,
                     DataReader& reader);
void CheckList(const nlohmann::json& value, const std::string& expected, std::size_t fixedSize);
}  // namespace detail

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr FieldKind kind = FieldKind::Enum;
  static std::string Describe() { return ReflectEnum(static_cast<E*>(nullptr)).name; }
  static void Read(const nlohmann::json& value, E& out, DataReader&) {
    out = static_cast<E>(detail::ReadEnumNumber(ReflectEnum(static_cast<E*>(nullptr)), value));
  }
};

template <class V>
struct FieldTraits<std::vector<V>> {
  static constexpr FieldKind kind = FieldKind::List;
  static bool MayHoldReferences() { return CodecOf<V>().mayHoldReferences; }
  static std::string Describe() { return "a list, each " + CodecOf<V>().describe(); }
  static void Read(const nlohmann::json& value, std::vector<V>& out, DataReader& reader) {
    detail::CheckList(value, Describe(), 0);
    std::vector<V> read(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) detail::ReadListElement(CodecOf<V>(), value[i], i, &read[i], reader);
    out = std::move(read);
  }
};

template <class V, std::size_t N>
struct FieldTraits<std::array<V, N>> {
  static constexpr FieldKind kind = FieldKind::List;
  static bool MayHoldReferences() { return CodecOf<V>().mayHoldReferences; }
  static std::string Describe() { return "a list of " + std::to_string(N) + ", each " + CodecOf<V>().describe(); }
  static void Read(const nlohmann::json& value, std::array<V, N>& out, DataReader& reader) {
    detail::CheckList(value, Describe(), N);
    std::array<V, N> read{};
    for (std::size_t i = 0; i < N; ++i) detail::ReadListElement(CodecOf<V>(), value[i], i, &read[i], reader);
    out = std::move(read);
  }
};

// Plain records: structs with their own table, not engine objects.
template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_class_v<V> && !std::is_base_of_v<Object, V> &&
                                       std::is_same_v<decltype(V::StaticType()), const TypeInfo&>>> {
  static constexpr FieldKind kind = FieldKind::Record;
  static bool MayHoldReferences() { return true; }
  static std::string Describe() { return RecordDescription(V::StaticType()); }
  static void Read(const nlohmann::json& value, V& out, DataReader& reader) {
    V read = out;
    ReadRecord(V::StaticType(), value, &read, reader);
    out = std::move(read);
  }
};

template <class U>
struct FieldTraits<Ref<U>> {
  static_assert(std::is_base_of_v<Object, U>, "Ref fields point at engine objects");
  static constexpr bool targetIsSceneObject = std::is_same_v<U, SceneObject>;
  static constexpr bool inScene = targetIsSceneObject || std::is_base_of_v<Component, U>;
  static constexpr FieldKind kind = inScene ? FieldKind::SceneRef : FieldKind::AssetRef;
  static bool MayHoldReferences() { return true; }
  static std::string Describe() { return std::string("a reference to ") + TargetName(); }
  static bool Accepts(const Object* object) { return dynamic_cast<const U*>(object) != nullptr; }
  static const char* TargetName() {
    static const std::string name = DemangledTypeName(typeid(U).name());
    return name.c_str();
  }
  static void Read(const nlohmann::json& value, Ref<U>& out, DataReader& reader) {
    if (value.is_null()) {
      out = nullptr;
      return;
    }
    Object* target =
        inScene ? reader.ResolveSceneRef(value, CodecOf<Ref<U>>()) : reader.ResolveAssetRef(value, CodecOf<Ref<U>>());
    out = Ref<U>(dynamic_cast<U*>(target));
  }
};

}  // namespace engine
