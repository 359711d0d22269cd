#include "engine/data/PreferenceStore.h"

#include <SDL.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/core/Errors.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Floats go into the file in their shortest form ("0.1", not 0.10000000149011612); JSON has no NaN or infinity, so
// those are written as text.
json FloatToJson(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

bool FloatFromJson(const json& value, float& out) {
  if (value.is_number()) {
    const double number = value.get<double>();
    if (std::fabs(number) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(number);
    return true;
  }
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "NaN")
    out = std::numeric_limits<float>::quiet_NaN();
  else if (text == "Infinity")
    out = std::numeric_limits<float>::infinity();
  else if (text == "-Infinity")
    out = -std::numeric_limits<float>::infinity();
  else
    return false;
  return true;
}

bool IsUtf8(std::string_view text) {
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

}  // namespace

// Tells the stores attached to an engine that it is going, so none of them touches it afterwards.
class PreferenceStoreLink final : public EngineSystem {
 public:
  explicit PreferenceStoreLink(Engine&) {}
  ~PreferenceStoreLink() override {
    for (PreferenceStore* store : stores) {
      store->engine_ = nullptr;
      store->hook_ = 0;
    }
  }
  std::vector<PreferenceStore*> stores;
};

PreferenceStore::PreferenceStore(fs::path file, Reporter reporter)
    : file_(std::move(file)), reporter_(std::move(reporter)) {
  Load();
}

PreferenceStore::~PreferenceStore() {
  Save();
  Detach();
}

fs::path PreferenceStore::DefaultPath() {
  char* folder = SDL_GetPrefPath("jetstack", "jetstack");
  if (!folder) return {};
  fs::path path = fs::path(folder) / "prefs.json";
  SDL_free(folder);
  return path;
}

void PreferenceStore::Report(const std::string& message) const {
  if (reporter_) {
    reporter_(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void PreferenceStore::Load() {
  std::error_code error;
  if (!fs::exists(file_, error)) {
    if (error) {
      saveBlocked_ = true;
      Report(
          fmt::format("PreferenceStore: {}: cannot be checked ({}); starting with no preferences, and they will "
                      "not be saved this run",
                      file_.string(), error.message()));
    }
    return;
  }
  std::ifstream stream(file_, std::ios::binary);
  if (!stream) {
    saveBlocked_ = true;
    Report(
        fmt::format("PreferenceStore: {}: cannot be read ({}); starting with no preferences, and they will not be "
                    "saved this run so the file stays as it is",
                    file_.string(), std::strerror(errno)));
    return;
  }
  std::ostringstream buffer;
  buffer << stream.rdbuf();
  stream.close();

  std::string problem;
  std::map<std::string, Value, std::less<>> read;
  try {
    const json document = json::parse(buffer.str());
    if (!document.is_object()) throw std::runtime_error("the top is not an object");
    for (auto it = document.begin(); it != document.end(); ++it) {
      const json& entry = it.value();
      if (!entry.is_object() || entry.size() != 1) throw std::runtime_error("entry '" + it.key() + "' is malformed");
      const auto only = entry.begin();
      const std::string& kind = only.key();
      const json& value = only.value();
      float number = 0;
      if (kind == "int" && value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN &&
          value.get<std::int64_t>() <= INT32_MAX) {
        read.emplace(it.key(), value.get<std::int32_t>());
      } else if (kind == "float" && FloatFromJson(value, number)) {
        read.emplace(it.key(), number);
      } else if (kind == "string" && value.is_string()) {
        read.emplace(it.key(), value.get<std::string>());
      } else {
        throw std::runtime_error("entry '" + it.key() + "' is malformed");
      }
    }
  } catch (const std::exception& e) {
    problem = e.what();
    // "[json.exception.parse_error.101] parse error at ..." without the library's tag.
    if (auto close = problem.find("] "); problem.starts_with("[json.exception") && close != std::string::npos) {
      problem.erase(0, close + 2);
    }
  }
  if (problem.empty()) {
    values_ = std::move(read);
    return;
  }

  // Keep the unreadable file for whoever wants to look at it; never overwrite it.
  fs::path aside = file_;
  aside += ".corrupt-" + UtcStamp();
  for (int n = 2; fs::exists(aside, error); ++n) {
    aside = file_;
    aside += fmt::format(".corrupt-{}-{}", UtcStamp(), n);
  }
  fs::rename(file_, aside, error);
  if (error) {
    saveBlocked_ = true;
    Report(
        fmt::format("PreferenceStore: {}: cannot be parsed ({}) nor kept aside ({}); starting with no "
                    "preferences, and they will not be saved this run",
                    file_.string(), problem, error.message()));
    return;
  }
  Report(fmt::format("PreferenceStore: {}: cannot be parsed ({}); kept it as {} and starting with no preferences",
                     file_.string(), problem, aside.string()));
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (auto* value = std::get_if<std::string>(&it->second)) return *value;
  }
  return std::string(defaultValue);
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (auto* value = std::get_if<std::int32_t>(&it->second)) return *value;
  }
  return defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (auto* value = std::get_if<float>(&it->second)) return *value;
  }
  return defaultValue;
}

void PreferenceStore::SetString(std::string_view key, std::string value) { Set("SetString", key, std::move(value)); }
void PreferenceStore::SetInt(std::string_view key, std::int32_t value) { Set("SetInt", key, value); }
void PreferenceStore::SetFloat(std::string_view key, float value) { Set("SetFloat", key, value); }

void PreferenceStore::Set(const char* operation, std::string_view key, Value value) {
  // The file is JSON, which holds only UTF-8 text: anything else would make every later write fail. Keys already
  // held were checked when they came in, and an unchanged value costs nothing.
  auto it = values_.find(key);
  if (it == values_.end() && !IsUtf8(key)) {
    throw FormatError(fmt::format("PreferenceStore::{}(): the key is not UTF-8 text", operation));
  }
  if (it != values_.end()) {
    // Same kind and bits: nothing to write. (NaN is compared by kind only, so setting NaN twice writes once.)
    const bool same =
        it->second.index() == value.index() &&
        (it->second == value || (std::holds_alternative<float>(value) && std::isnan(std::get<float>(value)) &&
                                 std::isnan(std::get<float>(it->second))));
    if (same) return;
  }
  if (auto* text = std::get_if<std::string>(&value); text && !IsUtf8(*text)) {
    throw FormatError(fmt::format("PreferenceStore::{}(): the value for '{}' is not UTF-8 text", operation, key));
  }
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
  dirty_ = true;
}

bool PreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PreferenceStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

std::string PreferenceStore::Serialize() const {
  json document = json::object();
  for (const auto& [key, value] : values_) {
    if (auto* i = std::get_if<std::int32_t>(&value))
      document[key] = {{"int", *i}};
    else if (auto* f = std::get_if<float>(&value))
      document[key] = {{"float", FloatToJson(*f)}};
    else
      document[key] = {{"string", std::get<std::string>(value)}};
  }
  return document.dump(2) + "\n";
}

bool PreferenceStore::Save() {
  if (!dirty_ && !retry_) return true;
  if (saveBlocked_) return false;
  // A failed write is tried again by the next explicit Save, at exit, or once something changes; not every frame.
  dirty_ = false;
  retry_ = true;
  std::string error;
  if (file_.empty()) {
    error = "no preference file";
  } else if (WriteAtomically(Serialize(), error)) {
    failureReported_ = false;
    retry_ = false;
    return true;
  }
  if (!failureReported_) {
    failureReported_ = true;
    Report(fmt::format("PreferenceStore::Save(): {}: cannot write ({}); the game goes on with the values in memory",
                       file_.string(), error));
  }
  return false;
}

bool PreferenceStore::WriteAtomically(const std::string& text, std::string& error) {
  const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
  std::error_code made;
  fs::create_directories(folder, made);
  std::string temporary = (folder / (file_.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    error = std::strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0 &&
            fsync(fileno(stream)) == 0;
  if (!ok) error = std::strerror(errno);
  if (std::fclose(stream) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (ok && beforeRename_) beforeRename_(temporary);
  if (ok && std::rename(temporary.c_str(), file_.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  // Without this the rename itself can be lost in a power cut.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void PreferenceStore::AttachTo(Engine& engine) {
  Detach();
  engine_ = &engine;
  engine.GetSystem<PreferenceStoreLink>().stores.push_back(this);
  hook_ = engine.AddPhaseHook(Engine::Phase::EndOfFrame, [this] {
    if (dirty_) Save();
  });
}

void PreferenceStore::Detach() {
  if (!engine_) return;
  engine_->RemovePhaseHook(Engine::Phase::EndOfFrame, hook_);
  if (auto* link = engine_->FindSystem<PreferenceStoreLink>()) std::erase(link->stores, this);
  engine_ = nullptr;
  hook_ = 0;
}

}  // namespace engine
