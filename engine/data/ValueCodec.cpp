/*
 * Turns parsed JSON into C++ field values and refuses malformed input with a DataError that says
 * what was expected and what was found. ReadRecord finds the field for each member and calls its
 * codec, which leads to a FieldTraits reader; nested records and lists come back through
 * ReadRecord and ReadListElement. Each of these levels adds its own step to a passing error, so
 * the message can name the exact place in nested data. Number readers share the range checks in
 * ToFloat and ReadInteger.
 */
#include "engine/data/ValueCodec.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "engine/core/MathUtils.h"
#include "engine/data/TypeInfo.h"

namespace engine {

using nlohmann::json;

// The switch has no default, so compilers can warn when a new kind is missing here; the "?" is
// left for values outside the enumeration.
const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool:
      return "bool";
    case FieldKind::Int32:
      return "int32";
    case FieldKind::Int64:
      return "int64";
    case FieldKind::Float:
      return "float";
    case FieldKind::String:
      return "string";
    case FieldKind::Enum:
      return "enumeration";
    case FieldKind::Vector2:
      return "Vector2";
    case FieldKind::Vector3:
      return "Vector3";
    case FieldKind::Rotation:
      return "rotation";
    case FieldKind::Color:
      return "colour";
    case FieldKind::Curve:
      return "curve";
    case FieldKind::LayerMask:
      return "layer mask";
    case FieldKind::List:
      return "list";
    case FieldKind::Record:
      return "record";
    case FieldKind::SceneRef:
      return "scene reference";
    case FieldKind::AssetRef:
      return "asset reference";
  }
  return "?";
}

std::string DescribeJson(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "the number " + value.dump();
    case json::value_t::string: {
      std::string text = value.get<std::string>();
      // Keeps messages short: a string of 41 bytes becomes its first 37 plus three dots, 40 in
      // all, while one of exactly 40 is shown whole.
      if (text.size() > 40) text = text.substr(0, 37) + "...";
      return "the string \"" + text + "\"";
    }
    case json::value_t::array:
      return "a list";
    case json::value_t::object:
      return "an object";
    // Binary and discarded values end up here.
    default:
      return "a value";
  }
}

void ThrowExpected(const std::string& expected, const json& found) {
  throw DataError(fmt::format("expected {}, found {}", expected, DescribeJson(found)));
}

std::string RecordDescription(const TypeInfo& type) { return "a " + type.Name() + " record (an object)"; }

// Writes straight into self, one member at a time. Fields the JSON does not name keep their value,
// so an empty object changes nothing, and an error halfway leaves earlier members written. The
// FieldTraits reader for records therefore passes a copy and assigns it only on success.
void ReadRecord(const TypeInfo& type, const json& value, void* self, DataReader& reader) {
  if (!value.is_object()) ThrowExpected(RecordDescription(type), value);
  for (auto it = value.begin(); it != value.end(); ++it) {
    const FieldInfo* field = type.FindField(it.key());
    if (!field) throw DataError(fmt::format("unknown field '{}' in {}", it.key(), type.Name()));
    try {
      field->Codec().read(it.value(), field->AddressInRecord(self), reader);
    } catch (DataError& error) {
      // The innermost level runs first, so steps go in front: a bad element 2 in the field
      // "points" is marked "[2]", then ".points[2]". The bare throw passes on the same error
      // object.
      error.Prepend("." + it.key());
      throw;
    }
  }
}

namespace detail {

// Accepts a name, an integer or, for flags, a list of names. The result is the plain number, which
// the enum's FieldTraits casts to its type.
std::int64_t ReadEnumNumber(const EnumInfo& info, const json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (auto* entry = info.FindName(text)) return entry->second;
    throw DataError(fmt::format("unknown {} '{}' (one of: {})", info.name, text, info.NameList()));
  }
  if (info.flags && value.is_array()) {
    // Names are combined with OR, so repeating one changes nothing and an empty list gives 0.
    std::int64_t bits = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const auto* entry = value[i].is_string() ? info.FindName(value[i].get_ref<const std::string&>()) : nullptr;
      if (!entry) {
        throw DataError(fmt::format("expected a name of {} at [{}] (one of: {}), found {}", info.name, i,
                                    info.NameList(), DescribeJson(value[i])));
      }
      bits |= entry->second;
    }
    return bits;
  }
  if (value.is_number_integer()) {
    const std::int64_t number = value.get<std::int64_t>();
    // Flags take any number, since a combination such as 1 | 4 = 5 need not have an entry of its
    // own. Other enumerations must match an entry.
    if (info.flags || info.FindValue(number)) return number;
    throw DataError(fmt::format("{} is not a value of {} (one of: {})", number, info.name, info.NameList()));
  }
  // ThrowExpected is [[noreturn]], so this path needs no return value.
  ThrowExpected(fmt::format("a {} name or number", info.name), value);
}

void ReadListElement(const ValueCodec& codec, const json& value, std::size_t index, void* out, DataReader& reader) {
  try {
    codec.read(value, out, reader);
  } catch (DataError& error) {
    error.Prepend(fmt::format("[{}]", index));
    throw;
  }
}

// A fixedSize of 0 means any length, as the std::vector reader passes. The std::array reader
// passes N and relies on the exact match when it then indexes N elements.
void CheckList(const json& value, const std::string& expected, std::size_t fixedSize) {
  if (!value.is_array()) ThrowExpected(expected, value);
  if (fixedSize != 0 && value.size() != fixedSize) {
    throw DataError(fmt::format("expected {}, found a list of {}", expected, value.size()));
  }
}

}  // namespace detail

namespace {

// A JSON number as a float; beyond the float range is an error rather than a silent infinity.
float ToFloat(const json& value) {
  // Read as a double so the test sees the number before it is narrowed: 1e39 is still finite here
  // and is refused, while 1e-50 passes and rounds to 0.
  const double number = value.get<double>();
  if (std::fabs(number) > std::numeric_limits<float>::max()) {
    throw DataError(fmt::format("{} is out of range for a float", value.dump()));
  }
  return static_cast<float>(number);
}

float ReadNumber(const json& value, const char* expected) {
  if (!value.is_number()) ThrowExpected(expected, value);
  return ToFloat(value);
}

// [x, y, …] of exactly `count` numbers (or one of the counts allowed).
void ReadNumbers(const json& value, const char* expected, std::size_t minCount, std::size_t maxCount, float* out) {
  // out must have room for maxCount floats. With fewer numbers the remaining slots keep what the
  // caller put there, which the colour reader uses for its default alpha.
  if (!value.is_array() || value.size() < minCount || value.size() > maxCount) ThrowExpected(expected, value);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_number()) {
      throw DataError(fmt::format("expected {}, found {} at [{}]", expected, DescribeJson(value[i]), i));
    }
    out[i] = ToFloat(value[i]);
  }
}

template <class Int>
Int ReadInteger(const json& value, const char* expected) {
  // is_number_integer() is also true for unsigned values, so this test must come first; read as
  // signed, a number above the int64 maximum would turn negative. For int32, 3000000000 exceeds
  // 2147483647 and falls through to the range error below. A number stored as floating point, such
  // as 2.0, is refused as the wrong kind.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= std::numeric_limits<Int>::min() && number <= std::numeric_limits<Int>::max()) {
      return static_cast<Int>(number);
    }
  } else {
    ThrowExpected(expected, value);
  }
  throw DataError(fmt::format("{} is out of range for {}", value.dump(), expected));
}

// Returns -1 for a character that is no hex digit; callers must test for it before they use the
// value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string FieldTraits<bool>::Describe() { return "a bool"; }
void FieldTraits<bool>::Read(const json& value, bool& out, DataReader&) {
  // Tested first because get<bool>() would throw the JSON library's own exception, which the
  // DataError handlers that add the path do not catch. Numbers 0 and 1 are not taken as bools.
  if (!value.is_boolean()) ThrowExpected("a bool", value);
  out = value.get<bool>();
}

std::string FieldTraits<std::int32_t>::Describe() { return "a 32-bit integer"; }
void FieldTraits<std::int32_t>::Read(const json& value, std::int32_t& out, DataReader&) {
  out = ReadInteger<std::int32_t>(value, "a 32-bit integer");
}

std::string FieldTraits<std::int64_t>::Describe() { return "a 64-bit integer"; }
void FieldTraits<std::int64_t>::Read(const json& value, std::int64_t& out, DataReader&) {
  out = ReadInteger<std::int64_t>(value, "a 64-bit integer");
}

std::string FieldTraits<float>::Describe() { return "a number"; }
void FieldTraits<float>::Read(const json& value, float& out, DataReader&) { out = ReadNumber(value, "a number"); }

std::string FieldTraits<std::string>::Describe() { return "a string"; }
void FieldTraits<std::string>::Read(const json& value, std::string& out, DataReader&) {
  if (!value.is_string()) ThrowExpected("a string", value);
  out = value.get<std::string>();
}

std::string FieldTraits<glm::vec2>::Describe() { return "a Vector2 [x, y]"; }
void FieldTraits<glm::vec2>::Read(const json& value, glm::vec2& out, DataReader&) {
  float v[2];
  ReadNumbers(value, "a Vector2 [x, y]", 2, 2, v);
  out = {v[0], v[1]};
}

std::string FieldTraits<glm::vec3>::Describe() { return "a Vector3 [x, y, z]"; }
void FieldTraits<glm::vec3>::Read(const json& value, glm::vec3& out, DataReader&) {
  float v[3];
  ReadNumbers(value, "a Vector3 [x, y, z]", 3, 3, v);
  out = {v[0], v[1], v[2]};
}

std::string FieldTraits<glm::quat>::Describe() {
  return "a rotation (Euler degrees [x, y, z] or quaternion [x, y, z, w])";
}
// The length of the list picks the form: three numbers are Euler degrees, four are a quaternion.
// With three, v[3] is never set, so that case must return before the quaternion is built.
void FieldTraits<glm::quat>::Read(const json& value, glm::quat& out, DataReader&) {
  float v[4];
  ReadNumbers(value, "a rotation (Euler degrees [x, y, z] or quaternion [x, y, z, w])", 3, 4, v);
  if (value.size() == 3) {
    out = EulerToRotation({v[0], v[1], v[2]});
    return;
  }
  // The constructor takes w first while the data has it last: [0, 0, 0, 1] becomes (1, 0, 0, 0),
  // the identity.
  const glm::quat q(v[3], v[0], v[1], v[2]);
  const float length = glm::length(q);
  // Written as !(length > …) so that NaN is refused too; isfinite catches components so large that
  // their squares overflow. What passes is scaled to unit length, so [0, 0, 0, 2] reads as the
  // identity.
  if (!(length > 1e-6f) || !std::isfinite(length)) throw DataError("a quaternion of length zero is no rotation");
  out = q / length;
}

std::string FieldTraits<glm::vec4>::Describe() { return "a colour ([r, g, b(, a)] or \"#rrggbb(aa)\")"; }
void FieldTraits<glm::vec4>::Read(const json& value, glm::vec4& out, DataReader&) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // 7 or 9 characters mean '#' and three or four digit pairs, so the loop below never reads half
    // a pair.
    if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
      float channels[4] = {1, 1, 1, 1};
      bool ok = true;
      // Steps through the pairs after the '#'. For "#ff8000", i = 0, 2 and 4 give 255, 128 and 0,
      // so 1.0, about 0.502 and 0.0; at i = 6 the loop ends and alpha keeps its 1.
      for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        // A bad digit makes this channel meaningless, but ok then stops the channels from being
        // used and the string ends in the error below.
        if (high < 0 || low < 0) ok = false;
        channels[i / 2] = static_cast<float>(high * 16 + low) / 255.0f;
      }
      if (ok) {
        out = {channels[0], channels[1], channels[2], channels[3]};
        return;
      }
    }
    ThrowExpected(Describe(), value);
  }
  // Alpha starts at 1, so three numbers give an opaque colour. The numbers are taken as given,
  // without a check for 0..1.
  float v[4] = {0, 0, 0, 1};
  ReadNumbers(value, "a colour ([r, g, b(, a)] or \"#rrggbb(aa)\")", 3, 4, v);
  out = {v[0], v[1], v[2], v[3]};
}

std::string FieldTraits<AnimationCurve>::Describe() { return "a curve (an easing name or a list of keys)"; }
void FieldTraits<AnimationCurve>::Read(const json& value, AnimationCurve& out, DataReader&) {
  if (value.is_string()) {
    const std::string& name = value.get_ref<const std::string&>();
    // FromName fills out itself when it knows the name.
    if (AnimationCurve::FromName(name, out)) return;
    std::string names;
    // The list of names ends with a null pointer.
    for (const char* const* n = AnimationCurve::Names(); *n; ++n)
      names += (names.empty() ? "" : ", ") + std::string(*n);
    throw DataError(fmt::format("unknown easing '{}' (one of: {})", name, names));
  }
  if (!value.is_array()) ThrowExpected(Describe(), value);
  std::vector<AnimationCurve::Key> keys;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const json& key = value[i];
    if (!key.is_object()) {
      throw DataError(
          fmt::format("key [{}]: expected an object {{\"time\", \"value\", \"inTangent\", \"outTangent\"}}, found {}",
                      i, DescribeJson(key)));
    }
    // Starts anew for each key, so a member that is left out has the value of a default Key, not
    // that of the key before.
    AnimationCurve::Key read;
    for (auto it = key.begin(); it != key.end(); ++it) {
      // Maps the member name to the float it fills; nullptr marks an unknown name, which is an
      // error so that a misspelt tangent is not silently dropped.
      float* slot = it.key() == "time"         ? &read.time
                    : it.key() == "value"      ? &read.value
                    : it.key() == "inTangent"  ? &read.inTangent
                    : it.key() == "outTangent" ? &read.outTangent
                                               : nullptr;
      if (!slot) throw DataError(fmt::format("key [{}]: unknown member '{}'", i, it.key()));
      if (!it.value().is_number()) {
        throw DataError(
            fmt::format("key [{}]: '{}': expected a number, found {}", i, it.key(), DescribeJson(it.value())));
      }
      *slot = ToFloat(it.value());
    }
    // Equal times are allowed: 0, 1, 1 passes, while 0, 1, 0.5 fails at key [2].
    if (!keys.empty() && read.time < keys.back().time) {
      throw DataError(fmt::format("key [{}]: times must not decrease", i));
    }
    keys.push_back(read);
  }
  out = AnimationCurve(std::move(keys));
}

std::string FieldTraits<LayerMask>::Describe() { return "a layer mask (a number or a list of layers 0..31)"; }
void FieldTraits<LayerMask>::Read(const json& value, LayerMask& out, DataReader&) {
  // A whole number is the mask itself, in signed 32-bit form: -1 sets every layer, and 4294967295
  // is out of range.
  if (value.is_number_integer()) {
    out.value = ReadInteger<std::int32_t>(value, "a layer mask");
    return;
  }
  if (!value.is_array()) ThrowExpected(Describe(), value);
  // Collected unsigned so that layer 31 can be shifted into the top bit; the cast at the end keeps
  // the bit pattern. [0, 3] gives 1 | 8 = 9, a repeated layer changes nothing and an empty list
  // gives 0.
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The range test must come before the shift, which is undefined for counts below 0 or above
    // 31.
    if (!value[i].is_number_integer() || value[i].get<std::int64_t>() < 0 || value[i].get<std::int64_t>() > 31) {
      throw DataError(fmt::format("expected a layer 0..31, found {} at [{}]", DescribeJson(value[i]), i));
    }
    bits |= 1u << value[i].get<int>();
  }
  out.value = static_cast<std::int32_t>(bits);
}

}  // namespace engine
