// Input: the bytes of a preference file.
//
// Reading never fails for any text; whatever it keeps writes and reads back as the same values with nothing left
// out; and the store on a real file loses nothing: the file stays as it was with every entry loaded, or an exact
// copy of it is kept aside (and the good entries, if any, are written back).
#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/PreferenceStore.h"
#include "engine/data/PreferenceStoreFormat.h"
#include "fuzz/FuzzCheck.h"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;
using engine::PreferenceStoreFormat;

// Floats are compared by bit pattern because == would reject a NaN that came back unchanged and
// accept 0.0 for -0.0. The index test comes first, so std::get<float>(b) cannot throw.
bool SameBits(const PreferenceStoreFormat::Value& a, const PreferenceStoreFormat::Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) {
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

// Walks both containers in step, so keys must match in iteration order too; equal sizes keep j in
// range while only i is tested.
bool SameBits(const PreferenceStoreFormat::Values& a, const PreferenceStoreFormat::Values& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || !SameBits(i->second, j->second)) return false;
  }
  return true;
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// What the store holds, read through its getters.
bool StoreHolds(const PreferenceStore& store, const PreferenceStoreFormat::Values& values) {
  for (const auto& [key, value] : values) {
    if (!store.HasKey(key)) return false;
    PreferenceStoreFormat::Value held;
    if (std::holds_alternative<std::int32_t>(value)) {
      // The fallback passed to the getter differs from the expected value, so a getter that merely
      // returns its default is caught: for 3 the fallback is ~3, which is -4.
      held = store.GetInt(key, ~std::get<std::int32_t>(value));
    } else if (std::holds_alternative<float>(value)) {
      held = store.GetFloat(key, 1.0f - std::get<float>(value));
    } else {
      held = store.GetString(key, std::get<std::string>(value) + "?");
    }
    if (!SameBits(held, value)) return false;
  }
  return true;
}

// Takes an already read result through write, read and write again. Comparing the two texts as
// well as the values shows that the output is stable after one pass.
void CheckFormat(const PreferenceStoreFormat::ReadResult& read) {
  fuzz::Check(read.unreadable.empty() || (read.values.empty() && read.skipped.empty()),
              "unreadable text yields no entries");
  if (!read.unreadable.empty()) return;
  const std::string written = PreferenceStoreFormat::Write(read.values);
  const auto again = PreferenceStoreFormat::Read(written);
  fuzz::Check(again.unreadable.empty() && again.skipped.empty(), "what was written reads back whole");
  fuzz::Check(SameBits(again.values, read.values), "what was written reads back as the same values");
  fuzz::Check(PreferenceStoreFormat::Write(again.values) == written, "writing the same values gives the same text");
}

// Works on a real file in the emptied scratch folder, since any other entry found there later is
// counted as a copy kept aside.
void CheckStore(std::string_view text, const PreferenceStoreFormat::ReadResult& read) {
  fuzz::EmptyScratchFolder();
  const fs::path file = fuzz::ScratchFolder() / "prefs.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the store opens it.
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  // Declared outside the block because the store's callback holds a reference to it and the
  // reports are examined after the store is gone.
  std::vector<std::string> reports;
  {
    PreferenceStore store(file, [&](const std::string& message) { reports.push_back(message); });
    fuzz::Check(StoreHolds(store, read.values), "the store holds every entry that reads");
    fuzz::Check(!store.HasUnsavedChanges(), "a store just opened has nothing to save");
  }
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(fuzz::ScratchFolder())) {
    if (entry.path() != file) aside.push_back(entry.path());
  }
  // One skipped entry is enough to leave the clean path, even when the other entries were read.
  const bool clean = read.unreadable.empty() && read.skipped.empty();
  if (clean) {
    fuzz::Check(reports.empty(), "a good file is not reported");
    fuzz::Check(aside.empty(), "a good file is not kept aside");
    fuzz::Check(ReadFile(file) == text, "a good file stays as it was");
    return;
  }
  fuzz::Check(reports.size() == 1, "a bad file is reported once");
  fuzz::Check(aside.size() == 1, "a bad file is kept aside once");
  // Check aborts on failure, so the size test above guarantees that aside[0] exists.
  fuzz::Check(ReadFile(aside[0]) == text, "the file kept aside is the file as it was");
  // Reached both for unreadable text and for text whose entries were all skipped.
  if (read.values.empty()) {
    fuzz::Check(!fs::exists(file), "a file with nothing good is moved aside");
    return;
  }
  const auto rewritten = PreferenceStoreFormat::Read(ReadFile(file));
  fuzz::Check(rewritten.unreadable.empty() && rewritten.skipped.empty() && SameBits(rewritten.values, read.values),
              "the good entries are written back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PreferenceStoreFormat::ReadResult read = PreferenceStoreFormat::Read(text);
  CheckFormat(read);
  // Inputs above the limit get the format check alone; one of exactly kMaxFileBytes still goes
  // through the store.
  if (size <= PreferenceStore::kMaxFileBytes) CheckStore(text, read);
  return 0;
}
