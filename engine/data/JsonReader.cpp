#include "engine/data/JsonReader.h"

#include <fmt/format.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/DataPath.h"

namespace engine {

using nlohmann::json;

namespace {

// Walks the text for the library's reader and remembers how far it got, so events that carry no position (a key,
// the start of an object) can still be placed.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    *reached_ = ++at_;
    return *this;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** reached_;
};

// Builds the document as the library's own builder does, with the checks it lacks.
class CheckingBuilder {
 public:
  CheckingBuilder(std::string_view text, const char** reached) : text_(text), reached_(reached) {}

  json& Document() { return root_; }
  const std::optional<std::string>& Failure() const { return failure_; }

  bool null() { return Add(json(nullptr)); }
  bool boolean(bool value) { return Add(json(value)); }
  bool number_integer(json::number_integer_t value) { return Add(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return Add(json(value)); }
  bool number_float(json::number_float_t value, const std::string&) { return Add(json(value)); }
  bool string(std::string& value) { return Add(json(std::move(value))); }
  bool binary(json::binary_t& value) { return Add(json(std::move(value))); }
  bool start_object(std::size_t) { return Open(json::value_t::object); }
  bool start_array(std::size_t) { return Open(json::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& name) {
    Frame& top = frames_.back();
    auto [it, added] = top.value->get_ref<json::object_t&>().emplace(name, nullptr);
    if (!added) {
      DataPath::Scope step(path_, name);
      return Fail(Consumed(), fmt::format("duplicate key '{}'", name));
    }
    top.slot = &it->second;
    top.key = name;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    if (error.id == 406) {  // a number beyond the range of a double
      PendingStep step(*this);
      return Fail(position, fmt::format("the number {} is too large", token));
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 9: ..." without the library's tag: the rest
    // names the line, the column and what was found there.
    std::string what = error.what();
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) {
      what.erase(0, close + 2);
    }
    failure_ = what;
    return false;
  }

 private:
  struct Frame {
    json* value;
    json* slot = nullptr;  // objects: the member whose value comes next
    std::string key;       // objects: its name
  };

  // The step of the value about to be added, for the life of the scope.
  class PendingStep {
   public:
    explicit PendingStep(CheckingBuilder& builder) : path_(builder.path_) {
      if (builder.frames_.empty()) return;
      const Frame& top = builder.frames_.back();
      if (top.value->is_array()) {
        path_.PushIndex(top.value->size());
      } else {
        path_.PushMember(top.key);
      }
      pushed_ = true;
    }
    ~PendingStep() {
      if (pushed_) path_.Pop();
    }
    PendingStep(const PendingStep&) = delete;
    PendingStep& operator=(const PendingStep&) = delete;

   private:
    DataPath& path_;
    bool pushed_ = false;
  };

  json* Place(json&& value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& top = frames_.back();
    if (top.value->is_array()) {
      auto& elements = top.value->get_ref<json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *top.slot = std::move(value);
    return top.slot;
  }

  bool Add(json&& value) {
    Place(std::move(value));
    return true;
  }

  bool Open(json::value_t type) {
    if (frames_.size() >= JsonReader::kMaxDepth) {
      PendingStep step(*this);
      return Fail(Consumed(), fmt::format("values nest more than {} levels deep", JsonReader::kMaxDepth));
    }
    // The step names this container in its parent while it is open.
    if (!frames_.empty()) {
      const Frame& top = frames_.back();
      if (top.value->is_array()) {
        path_.PushIndex(top.value->size());
      } else {
        path_.PushMember(top.key);
      }
    }
    frames_.push_back(Frame{Place(json(type)), nullptr, {}});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    if (!frames_.empty()) path_.Pop();
    return true;
  }

  std::size_t Consumed() const { return static_cast<std::size_t>(*reached_ - text_.data()); }

  bool Fail(std::size_t position, const std::string& detail) {
    // Line and column as the library counts them: from 1, the column in bytes after the last line break.
    position = std::min(position, text_.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < position; ++i) {
      if (text_[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    const std::string where = path_.Empty() ? "" : path_.Text() + ": ";
    failure_ = fmt::format("{}{} (line {}, column {})", where, detail, line, position - lineStart);
    return false;
  }

  std::string_view text_;
  const char** reached_;
  json root_;
  std::vector<Frame> frames_;
  DataPath path_;
  std::optional<std::string> failure_;
};

}  // namespace

json JsonReader::Parse(std::string_view text) {
  const char* reached = text.data();
  CheckingBuilder builder(text, &reached);
  bool ok = false;
  try {
    ok = json::sax_parse(TrackingIterator(text.data(), &reached), TrackingIterator(text.data() + text.size(), &reached),
                         &builder, json::input_format_t::json, true, true);
  } catch (const json::exception&) {
    ok = false;  // the reader reports through parse_error; anything else is told below in our words
  }
  if (!ok) throw DataError(builder.Failure() ? *builder.Failure() : std::string("cannot be read as JSON"));
  return std::move(builder.Document());
}

}  // namespace engine
