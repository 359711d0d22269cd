#pragma once

#include <optional>
#include <string>

#include "engine/data/ValueCodec.h"

// Designer data for a text that may be absent: a string, or null for no text at all.
template <>
struct engine::FieldTraits<std::optional<std::string>> {
  static constexpr FieldKind kind = FieldKind::String;
  static std::string Describe() { return "a string or null"; }
  static void Read(const nlohmann::json& value, std::optional<std::string>& out, DataReader&) {
    if (value.is_null()) {
      out.reset();
      return;
    }
    if (!value.is_string()) ThrowExpected(Describe(), value);
    out = value.get<std::string>();
  }
};
