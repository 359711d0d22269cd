/*
 * Describes the variable types to the reflection system and turns a variable's value into text.
 * The typed StaticType adds the field "_value" on top of the untyped base, so the concrete kinds
 * inherit it. ToString sees the value only through RawValue, which lets the untyped base print it.
 */
#include "game/data/Variable.h"

#include "engine/data/Culture.h"
#include "engine/data/Reflection.h"
#include "game/data/OptionalTextTraits.h"

namespace game {

namespace {

template <class T>
constexpr const char* ValueName();
template <>
constexpr const char* ValueName<bool>() {
  return "bool";
}
template <>
constexpr const char* ValueName<std::int32_t>() {
  return "int";
}
template <>
constexpr const char* ValueName<std::int64_t>() {
  return "long";
}
template <>
constexpr const char* ValueName<float>() {
  return "float";
}
template <>
constexpr const char* ValueName<std::optional<std::string>>() {
  return "string";
}

}  // namespace

const engine::TypeInfo& Variable<>::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<Variable<>>("Variable").Base<engine::DataAsset>().Build();
  return type;
}

std::optional<std::string> Variable<>::ToString() const {
  const std::any raw = RawValue();
  if (!raw.has_value()) return std::nullopt;
  // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
  // exact types only, so a 32-bit value does not pass for a 64-bit one and each type needs its own
  // test.
  if (const auto* value = std::any_cast<bool>(&raw)) return *value ? "true" : "false";
  if (const auto* value = std::any_cast<std::int32_t>(&raw)) return engine::Culture::Current().FormatInt(*value);
  if (const auto* value = std::any_cast<std::int64_t>(&raw)) return engine::Culture::Current().FormatInt(*value);
  if (const auto* value = std::any_cast<float>(&raw)) return engine::Culture::Current().FormatFloat(*value);
  // Box has already unwrapped the optional, so a held text arrives as a plain std::string.
  if (const auto* value = std::any_cast<std::string>(&raw)) return *value;
  return engine::DemangledTypeName(raw.type().name());
}

template <class T>
const engine::TypeInfo& Variable<T>::StaticType() {
  static const engine::TypeInfo type =
      engine::TypeInfo::Builder<Variable<T>>(std::string("Variable<") + ValueName<T>() + ">")
          .template Base<Variable<>>()
          .Field("_value", &Variable<T>::_value)
          .Build();
  return type;
}

template class Variable<bool>;
template class Variable<std::int32_t>;
template class Variable<std::int64_t>;
template class Variable<float>;
template class Variable<std::optional<std::string>>;

}  // namespace game
