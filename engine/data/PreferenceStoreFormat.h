#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// The text of a preference file: one JSON object with a member per key, each holding one kind and its value:
//   {"level": {"int": 3}, "volume": {"float": 0.5}, "name": {"string": "Ana"}}
// "int" is a 32-bit integer. A float is written in the shortest form that reads back as the same float, whatever
// the C locale ("0.1", "3.4028235e+38", "-0.0"); NaN and the infinities, which JSON lacks, as the texts "NaN",
// "Infinity" and "-Infinity". Reading keeps every well-formed entry and lists the others (a wrong shape, a kind
// this version does not know, a value out of its kind's range, a key given twice), so one bad entry costs only
// itself. Reading needs memory proportional to the entries kept, whatever the nesting of the text.
class PreferenceStoreFormat {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;

  struct ReadResult {
    Values values;                     // the well-formed entries; empty when the text is unreadable
    std::string unreadable;            // why the text as a whole is not JSON of one object; empty when it is
    std::vector<std::string> skipped;  // one line per entry left out: "\"level\": \"int\" 3000000000 is ..."
  };

  // Two-space indented, ending in a newline. Keys and texts must be UTF-8 (FormatError otherwise).
  static std::string Write(const Values& values);
  // Never throws for any text.
  static ReadResult Read(std::string_view text);

  // Whether `text` is UTF-8, which is all a JSON text can hold.
  static bool IsUtf8(std::string_view text);
  // `text` as a JSON string, cut to about `maxBytes` of it with "..." added, for messages.
  static std::string Quote(std::string_view text, std::size_t maxBytes = 60);
};

}  // namespace engine
