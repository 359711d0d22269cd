/*
 * Turns a map of typed values into JSON text and back. Write builds the text by hand so that
 * FloatText decides how floats look, leaving the escaping of keys and strings to nlohmann. Read
 * feeds the text to EntryReader, which receives parser events and follows them by nesting depth: 0
 * is outside the top object, 1 is inside it, 2 is inside one entry. Each entry gathers either a
 * pending value or a problem, and Finish files it under values or skipped. An unreadable text
 * discards both, so callers should look at unreadable first.
 */
#include "engine/data/PreferenceStoreFormat.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/core/Errors.h"
#include "engine/core/FloatChars.h"

namespace engine {

using nlohmann::json;

namespace {

// NaN and the infinities come back with their quotes, ready to be appended as JSON strings.
std::string FloatText(float value) {
  if (std::isnan(value)) return "\"NaN\"";
  if (std::isinf(value)) return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char buffer[32];
  const auto [end, error] = FloatChars::ToChars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  // A JSON reader takes "-0" and "100" for integers, and an integer has no negative zero.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Events of nlohmann's SAX reader for {"key": {"kind": value}, ...}. Only the top object and the entries' own
// objects are looked at; anything nested deeper is counted past, so the reader's state stays a few fields.
class EntryReader {
 public:
  using string_t = json::string_t;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using binary_t = json::binary_t;

  explicit EntryReader(PreferenceStoreFormat::ReadResult& result) : result_(result) {}

  bool null() { return Scalar("null"); }
  bool boolean(bool value) { return Scalar(value ? "true" : "false"); }
  // The parser sends negative whole numbers here and the others to number_unsigned, so both need
  // the range check before the cast.
  bool number_integer(number_integer_t value) {
    if (!AtEntryValue()) return Outside();
    if (kind_ == "int") {
      if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return Bad(fmt::format("\"int\" {} is outside the 32-bit range", value));
      }
      return Good(static_cast<std::int32_t>(value));
    }
    // A whole number is accepted for a float, so a hand-edited {"float": 3} reads as 3.
    if (kind_ == "float") return Good(static_cast<float>(value));
    return WrongValue(std::to_string(value));
  }
  bool number_unsigned(number_unsigned_t value) {
    if (!AtEntryValue()) return Outside();
    if (kind_ == "int") {
      // 2147483647 passes and 2147483648 is reported.
      if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int32_t>::max())) {
        return Bad(fmt::format("\"int\" {} is outside the 32-bit range", value));
      }
      return Good(static_cast<std::int32_t>(value));
    }
    if (kind_ == "float") return Good(static_cast<float>(value));
    return WrongValue(std::to_string(value));
  }
  bool number_float(number_float_t, const string_t& token) {
    if (!AtEntryValue()) return Outside();
    // The reader puts the C locale's decimal point into the token; read it back as '.' and parse the float
    // straight from the text, not through a double, which could round it twice.
    std::string text = token;
    for (char& c : text) {
      // Whatever is not a digit, sign or exponent must be the decimal point, so "0,5" becomes
      // "0.5".
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) c = '.';
    }
    if (kind_ == "int") return Bad(fmt::format("\"int\" {} is not a whole number", text));
    if (kind_ != "float") return WrongValue(text);
    float value = 0;
    const auto [end, error] = FloatChars::FromChars(text.data(), text.data() + text.size(), value);
    // 1e39 fits a double but not a float, and is caught here instead of turning into infinity.
    if (error == std::errc::result_out_of_range)
      return Bad(fmt::format("\"float\" {} is outside the float range", text));
    if (error != std::errc() || end != text.data() + text.size()) {
      return Bad(fmt::format("\"float\" {} is not a number", text));
    }
    return Good(value);
  }
  bool string(string_t& value) {
    if (!AtEntryValue()) return Outside();
    if (kind_ == "string") return Good(std::move(value));
    // The three texts FloatText writes are matched exactly; another text, such as "nan", is
    // reported as a wrong value.
    if (kind_ == "float") {
      if (value == "NaN") return Good(std::numeric_limits<float>::quiet_NaN());
      if (value == "Infinity") return Good(std::numeric_limits<float>::infinity());
      if (value == "-Infinity") return Good(-std::numeric_limits<float>::infinity());
    }
    return WrongValue(PreferenceStoreFormat::Quote(value));
  }
  bool binary(binary_t&) { return Scalar("binary data"); }

  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  // Names at depth 1 are preference keys and at depth 2 kinds; deeper ones belong to a value
  // already reported.
  bool key(string_t& name) {
    if (depth_ == 1) {
      key_ = std::move(name);
      return true;
    }
    if (depth_ == 2) {
      // In {"int": 1, "float": 2} the second name marks the whole entry bad. The 2 is then ignored
      // because AtEntryValue wants exactly one member, and Finish drops the pending 1.
      if (++members_ > 1) return Bad("holds more than one kind");
      kind_ = std::move(name);
      valueSeen_ = false;
    }
    return true;
  }

  // Returning false stops the parser. Setting unreadable makes Read throw away the entries
  // gathered before the error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    std::string message = error.what();
    // "[json.exception.parse_error.101] parse error at ..." without the library's tag.
    if (auto close = message.find("] "); message.starts_with("[json.exception") && close != std::string::npos) {
      message.erase(0, close + 2);
    }
    result_.unreadable = std::move(message);
    return false;
  }

 private:
  // True only for the first value directly under the single kind of an entry that is an object.
  // The handlers ask this first, so kind_ is never consulted when it is left over from an earlier
  // entry.
  bool AtEntryValue() const { return depth_ == 2 && entryIsObject_ && members_ == 1 && !valueSeen_; }
  // A scalar where no entry value goes: the top itself, or straight in the top object, or in a list there.
  bool Outside() {
    if (depth_ == 0) return Unreadable();
    if (depth_ == 1) return Bad("is not an object {\"<kind>\": value}");
    return true;  // inside something already reported
  }
  bool Scalar(const char* text) {
    if (!AtEntryValue()) return Outside();
    return WrongValue(text);
  }
  // An unknown kind is reported as such, whatever its value; a known kind gets a message naming
  // what it should hold.
  bool WrongValue(const std::string& text) {
    if (kind_ != "int" && kind_ != "float" && kind_ != "string") {
      return Bad(fmt::format("unknown kind {}", PreferenceStoreFormat::Quote(kind_)));
    }
    return Bad(fmt::format("{} holds {}, not {}", PreferenceStoreFormat::Quote(kind_), text,
                           kind_ == "int"     ? "a 32-bit integer"
                           : kind_ == "float" ? "a number"
                                              : "text"));
  }

  bool Open(bool object) {
    if (depth_ == 0 && !object) return Unreadable();
    // A container at depth 1 starts a new entry, so what the previous one left is reset. A list is
    // marked bad but still followed to its end, to keep the depth right.
    if (depth_ == 1) {
      entryIsObject_ = object;
      members_ = 0;
      valueSeen_ = false;
      bad_.clear();
      pending_.reset();
      if (!object) bad_ = "is not an object {\"<kind>\": value}";
    } else if (AtEntryValue()) {
      // Runs before the depth goes up, while the entry is still at depth 2. It sets valueSeen_, so
      // everything inside the container is passed over.
      WrongValue(object ? "an object" : "a list");
    }
    ++depth_;
    return true;
  }
  // Leaving depth 2 completes an entry, so {"a": {}} is filed here as holding no kind. A list
  // already has its problem and keeps it.
  bool Close() {
    if (depth_ == 2) {
      if (bad_.empty() && members_ == 0) bad_ = "holds no kind";
      Finish();
    }
    --depth_;
    return true;
  }

  // Returns true, like Bad, so that parsing goes on; the value waits in pending_ because a later
  // member can still spoil the entry.
  bool Good(PreferenceStoreFormat::Value value) {
    valueSeen_ = true;
    if (bad_.empty()) pending_ = std::move(value);
    return true;
  }
  bool Bad(std::string problem) {
    valueSeen_ = true;
    // For {"a": 5} no container opens, so no Close will come and the entry must be finished here.
    // At depth 2 only the first problem is kept, and Close finishes the entry.
    if (depth_ == 1) {
      // A scalar straight in the top object is a whole entry.
      bad_ = std::move(problem);
      Finish();
    } else if (bad_.empty()) {
      bad_ = std::move(problem);
    }
    return true;
  }
  bool Unreadable() {
    result_.unreadable = "the top is not an object";
    return false;
  }

  void Finish() {
    // The key is recorded even if the entry is skipped. A repeat replaces any other problem with
    // its own message and never reaches values.
    const bool repeated = !seen_.insert(key_).second;
    if (repeated) {
      bad_ = "appears more than once; the first is kept";
    } else if (bad_.empty() && !pending_) {
      bad_ = "holds no value";
    }
    if (bad_.empty()) {
      result_.values.emplace(key_, std::move(*pending_));
    } else {
      result_.skipped.push_back(fmt::format("{}: {}", PreferenceStoreFormat::Quote(key_), bad_));
    }
    // Cleared here too, since a scalar entry that follows does not pass through Open.
    bad_.clear();
    pending_.reset();
  }

  PreferenceStoreFormat::ReadResult& result_;
  std::size_t depth_ = 0;  // containers open around the reader
  std::string key_;        // the entry being read
  std::string kind_;       // its kind
  bool entryIsObject_ = false;
  std::size_t members_ = 0;
  bool valueSeen_ = false;
  std::string bad_;  // what is wrong with the entry; empty while nothing is
  std::optional<PreferenceStoreFormat::Value> pending_;
  std::set<std::string, std::less<>> seen_;
};

}  // namespace

std::string PreferenceStoreFormat::Write(const Values& values) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : values) {
    text += first ? "\n  " : ",\n  ";
    first = false;
    // dump throws type_error on bytes that are not UTF-8, in a key or in a string value. The
    // message names the key through Quote, which replaces bad bytes instead of throwing.
    try {
      text += json(key).dump();
      text += ": {\n    ";
      if (const auto* i = std::get_if<std::int32_t>(&value)) {
        text += "\"int\": " + std::to_string(*i);
      } else if (const auto* f = std::get_if<float>(&value)) {
        text += "\"float\": " + FloatText(*f);
      } else {
        text += "\"string\": " + json(std::get<std::string>(value)).dump();
      }
    } catch (const json::type_error&) {
      throw FormatError(fmt::format("PreferenceStoreFormat::Write(): {}: not UTF-8 text", Quote(key)));
    }
    text += "\n  }";
  }
  // An empty map gives "{}" and a newline, with no blank line between the braces.
  text += first ? "}\n" : "\n}\n";
  return text;
}

PreferenceStoreFormat::ReadResult PreferenceStoreFormat::Read(std::string_view text) {
  ReadResult result;
  EntryReader reader(result);
  try {
    // The return value is not needed: both ways EntryReader stops the parser fill in unreadable.
    json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const std::exception& e) {
    result.unreadable = e.what();  // not expected: the reader reports through parse_error
  }
  if (!result.unreadable.empty()) {
    result.values.clear();
    result.skipped.clear();
  }
  return result;
}

// Uses the same strict dump as Write, so a text accepted here will not make Write throw.
bool PreferenceStoreFormat::IsUtf8(std::string_view text) {
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

std::string PreferenceStoreFormat::Quote(std::string_view text, std::size_t maxBytes) {
  bool cut = false;
  if (text.size() > maxBytes) {
    // Bytes of the form 10xxxxxx continue a character. If a two-byte character fills bytes 59 and
    // 60 and the limit is 60, end steps back to 59 and the character is left out whole.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
    text = text.substr(0, end);
    cut = true;
  }
  std::string quoted = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
  // Goes in before the closing quote, so a cut "abc" reads "abc...". The result can exceed
  // maxBytes through the dots, quotes and escapes.
  if (cut) quoted.insert(quoted.size() - 1, "...");
  return quoted;
}

}  // namespace engine
