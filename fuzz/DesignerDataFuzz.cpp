// Input: the files of an assets folder, each starting with a line "### <path relative to the folder>" and running
// to the next such line; bytes before the first one are the file "fuzz.json". Paths that would leave the folder
// are dropped.
//
// The folder is read and validated as `jetstack validate` does: every problem is reported as a message of our own
// (no library's error text), and no input crashes, hangs or runs out of memory.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/AssetDatabase.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/TypeRegistry.h"
#include "fuzz/FuzzCheck.h"
#include "game/race/RegisterGameTypes.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "### ";
constexpr std::size_t kMaxPathBytes = 200;

// `text` as a path inside the folder, or empty.
fs::path InsideFolder(std::string_view text) {
  if (text.empty() || text.size() > kMaxPathBytes || text.find('\0') != std::string_view::npos) return {};
  const fs::path path = fs::path(text).lexically_normal();
  if (path.empty() || path.is_absolute()) return {};
  for (const fs::path& part : path) {
    if (part == ".." || part == ".") return {};
  }
  return path;
}

std::vector<std::pair<fs::path, std::string_view>> SplitFiles(std::string_view input) {
  std::vector<std::pair<fs::path, std::string_view>> files;
  fs::path current = "fuzz.json";
  std::size_t start = 0;
  const auto finish = [&](std::size_t end) {
    if (!current.empty()) files.emplace_back(current, input.substr(start, end - start));
  };
  for (std::size_t at = 0; at <= input.size();) {
    const bool lineStart = at == 0 || input[at - 1] == '\n';
    if (lineStart && input.substr(at).starts_with(kHeader)) {
      finish(at);
      const std::size_t nameStart = at + kHeader.size();
      std::size_t lineEnd = input.find('\n', nameStart);
      if (lineEnd == std::string_view::npos) lineEnd = input.size();
      current = InsideFolder(input.substr(nameStart, lineEnd - nameStart));
      start = at = std::min(lineEnd + 1, input.size());
      if (lineEnd == input.size()) break;
      continue;
    }
    const std::size_t next = input.find('\n', at);
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  finish(input.size());
  return files;
}

void RegisterTypes() {
  static const bool registered = [] {
    // Every type the game's data can name, so an input reaches as deep as the shipped assets do.
    game::RegisterGameTypes(engine::TypeRegistry::Global());
    return true;
  }();
  (void)registered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RegisterTypes();
  fuzz::EmptyScratchFolder();
  const fs::path folder = fuzz::ScratchFolder() / "assets";
  fs::create_directory(folder);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const auto& [path, text] : SplitFiles(input)) {
    std::error_code error;
    fs::create_directories((folder / path).parent_path(), error);
    std::ofstream(folder / path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  engine::AssetDatabase database(folder);
  // A message may quote the designer's text, which may hold anything.
  constexpr std::string_view kLibraryTag = "[json.exception";
  const bool tagInInput = input.find(kLibraryTag) != std::string_view::npos;
  std::size_t reported = 0;
  const auto result = engine::AssetValidator::ValidateAll(database, [&](const std::string& problem) {
    fuzz::Check(!problem.empty(), "a problem is reported with a message");
    fuzz::Check(tagInInput || problem.find(kLibraryTag) == std::string::npos,
                "no library's own error text reaches a designer");
    ++reported;
  });
  fuzz::Check(reported == result.problems, "every problem counted is reported");
  fuzz::Check((result.problems == 0) == (result.badFiles == 0), "a bad file has at least one problem");
  return 0;
}
