#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {

// Reads the JSON of a designer-data file (comments allowed) into a document. Refuses, in its own words and with
// the path and the line and column, what the library would take silently or report in its words: a key given
// twice in one object, a number too large for a double (1e999), and values nested deeper than kMaxDepth. The
// depth bound keeps every walk over the document, the library's copies and comparisons included, shallow enough
// for the stack; the library's own parser and destructor do not recurse.
class JsonReader {
 public:
  // Objects and lists inside each other, the document's own object counted. Designer data nests objects 2 levels
  // per child object, so children stop at their own limit (AssetDatabase::kMaxObjectDepth) well before this.
  static constexpr std::size_t kMaxDepth = 1024;

  // DataError on malformed text: "parse error at line 2, column 12: ...", "root.children[0]: duplicate key 'name'
  // (line 3, column 17)", "speed: the number 1e999 is too large (line 1, column 31)".
  static nlohmann::json Parse(std::string_view text);
};

}  // namespace engine
