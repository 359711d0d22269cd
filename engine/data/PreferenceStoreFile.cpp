/*
 * Does the disk work for one preference file with POSIX calls, each function returning its outcome
 * and keeping no state between calls. Resolve gives the real path the others work on, and Read
 * notes the device and inode it opened so that KeepAside can tell whether the path still holds
 * that file. Replace and KeepCopyAside both write a new file through WriteAll, sync it and then
 * sync the folder, deleting the new file if a step before that fails. RemoveInterruptedSaves
 * recognises leftovers by the same tag and suffix length that Replace builds its names from.
 */
#include "engine/data/PreferenceStoreFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporaryTag = ".tmp-";  // then the six characters mkstemp picks
constexpr std::size_t kTemporarySuffix = 6;

// The phrase completes a sentence begun by the caller, as in "the path is a directory, not a
// regular file".
std::string Describe(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory, not a regular file";
  if (S_ISCHR(mode)) return "is a character device, not a regular file";
  if (S_ISBLK(mode)) return "is a block device, not a regular file";
  if (S_ISFIFO(mode)) return "is a FIFO (named pipe), not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISLNK(mode)) return "is a symbolic link, not a regular file";
  return "is not a regular file";
}

std::string ErrorText(int error) { return std::strerror(error); }

// A bare name such as "prefs.json" has an empty parent path, which could not be opened or listed,
// so "." stands in for it.
fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Without this a rename in the folder can be lost in a power cut.
void SyncFolder(const fs::path& folder) {
  // Best effort: the rename or new file is already in place, so a folder that cannot be opened is
  // not reported as a failure.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The stamp is always 16 characters for a four-digit year, so it fits with its terminator, and
  // such names sort by time.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

// "<file>.corrupt-<UTC time>", with "-2", "-3"... when that name is taken.
fs::path FreeAsideName(const fs::path& file) {
  const std::string stamp = UtcStamp();
  fs::path aside = file;
  aside += ".corrupt-" + stamp;
  struct stat info {};
  // lstat rather than stat, so that a dangling link also counts as a taken name. A second file in
  // the same second gets "-2", a third "-3".
  for (int n = 2; lstat(aside.c_str(), &info) == 0; ++n) {
    aside = file;
    aside += fmt::format(".corrupt-{}-{}", stamp, n);
  }
  return aside;
}

// write may take fewer bytes than asked: if it takes 4 of 10, the loop goes on with the other 6.
// On failure errno is left for the caller to read.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool PreferenceStoreFile::Resolve(const fs::path& path, fs::path& file, std::string& problem) {
  struct stat info {};
  // A missing path also ends here and resolves to itself; Read then reports it as Missing.
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    file = path;
    return true;
  }
  std::error_code error;
  file = fs::weakly_canonical(path, error);
  if (error) {
    problem = fmt::format("is a symbolic link that cannot be followed ({})", error.message());
    return false;
  }
  // weakly_canonical stops at the first missing part: a link left there leads nowhere a file could be made.
  if (lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    problem = "is a symbolic link that leads nowhere";
    return false;
  }
  return true;
}

PreferenceStoreFile::ReadOutcome PreferenceStoreFile::Read(const fs::path& file, std::size_t limit) {
  ReadOutcome outcome;
  struct stat info {};
  if (lstat(file.c_str(), &info) != 0) {
    // ENOTDIR means a parent in the path is not a folder. Both cases keep the default status,
    // Missing.
    if (errno == ENOENT || errno == ENOTDIR) return outcome;
    outcome.status = Status::Failed;
    outcome.problem = fmt::format("cannot be checked ({})", ErrorText(errno));
    return outcome;
  }
  // Checked before the open because merely opening a device can have effects of its own.
  if (!S_ISREG(info.st_mode)) {
    outcome.status = Status::Refused;
    outcome.problem = Describe(info.st_mode);
    return outcome;
  }
  // Something else may take the path between the check and the open: O_NONBLOCK keeps a FIFO from blocking the
  // open, O_NOFOLLOW keeps a new link from leading elsewhere, and fstat checks what was opened.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    outcome.status = Status::Failed;
    outcome.problem = fmt::format("cannot be read ({})", ErrorText(errno));
    return outcome;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // errno is saved before close can overwrite it. If info still shows a regular file here, fstat
    // itself failed; otherwise the path changed hands after the first check.
    const int error = errno;
    close(fd);
    outcome.status = S_ISREG(info.st_mode) ? Status::Failed : Status::Refused;
    outcome.problem =
        S_ISREG(info.st_mode) ? fmt::format("cannot be checked ({})", ErrorText(error)) : Describe(info.st_mode);
    return outcome;
  }
  // Recorded before the size check, so a file that is too large can be kept aside as well.
  outcome.device = info.st_dev;
  outcome.inode = info.st_ino;
  outcome.size = static_cast<std::uintmax_t>(info.st_size);
  if (outcome.size > limit) {
    close(fd);
    outcome.status = Status::TooLarge;
    return outcome;
  }
  // One byte more than fstat gave shows a file that grew meanwhile; it is read on until the limit.
  outcome.text.resize(static_cast<std::size_t>(outcome.size) + 1);
  std::size_t filled = 0;
  while (filled < outcome.text.size()) {
    const ssize_t got = read(fd, outcome.text.data() + filled, outcome.text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      outcome.status = Status::Failed;
      outcome.problem = fmt::format("cannot be read ({})", ErrorText(error));
      outcome.text.clear();
      return outcome;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    // A full buffer means there may be more. A 10-byte file starts with 11 bytes, then 22, then
    // 44, up to limit + 1; filling that last byte proves the file is over the limit and ends the
    // loop.
    if (filled == outcome.text.size() && filled <= limit) outcome.text.resize(std::min(filled * 2, limit + 1));
  }
  close(fd);
  // The file may also have shrunk since fstat, so the text and size follow what was really read.
  outcome.text.resize(filled);
  outcome.size = filled;
  if (filled > limit) {
    outcome.status = Status::TooLarge;
    outcome.text.clear();
    outcome.text.shrink_to_fit();
    return outcome;
  }
  outcome.status = Status::Read;
  return outcome;
}

bool PreferenceStoreFile::KeepAside(const fs::path& file, const ReadOutcome& read, fs::path& aside,
                                    std::string& error) {
  struct stat info {};
  if (lstat(file.c_str(), &info) != 0) {
    error = ErrorText(errno);
    return false;
  }
  // Renaming a different file that has since taken the path would move away data that was never
  // examined.
  if (!S_ISREG(info.st_mode) || info.st_dev != read.device || info.st_ino != read.inode) {
    error = "the file was replaced while it was being read";
    return false;
  }
  aside = FreeAsideName(file);
  if (std::rename(file.c_str(), aside.c_str()) != 0) {
    error = ErrorText(errno);
    return false;
  }
  SyncFolder(FolderOf(file));
  return true;
}

bool PreferenceStoreFile::KeepCopyAside(const fs::path& file, std::string_view bytes, fs::path& aside,
                                        std::string& error) {
  aside = FreeAsideName(file);
  // O_EXCL makes the open fail if the name was taken after FreeAsideName looked, so no existing
  // file is overwritten.
  const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  if (!ok) error = ErrorText(errno);
  // close can report a late write error; an earlier error is kept in preference to it.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = ErrorText(errno);
  }
  if (!ok) {
    unlink(aside.c_str());
    return false;
  }
  SyncFolder(FolderOf(file));
  return true;
}

bool PreferenceStoreFile::Replace(const fs::path& file, std::string_view text,
                                  const std::function<void(const fs::path&)>& beforeRename, std::string& error) {
  const fs::path folder = FolderOf(file);
  std::error_code made;
  // A failure here is not reported by itself: mkstemp then fails in the missing folder and
  // supplies the error.
  fs::create_directories(folder, made);
  std::string temporary = folder / file.filename();
  temporary += kTemporaryTag;
  temporary.append(kTemporarySuffix, 'X');
  // mkstemp creates the file and writes the chosen characters over the six X's, so temporary holds
  // the real name from here on. It sits in the target's folder because rename cannot cross file
  // systems.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  if (!ok) error = ErrorText(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    error = ErrorText(errno);
  }
  if (ok && beforeRename) beforeRename(temporary);
  if (ok) {
    // A folder, device or FIFO that took the path since it was read stays: rename would replace a device node.
    struct stat info {};
    if (lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      ok = false;
      error = fmt::format("the path {}", Describe(info.st_mode));
    }
  }
  if (ok && std::rename(temporary.c_str(), file.c_str()) != 0) {
    ok = false;
    error = ErrorText(errno);
  }
  if (!ok) {
    // Every failure up to the rename ends here with the old file untouched.
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

// Must not run while a save of the same file is under way, as its temporary file would match too.
// For "prefs.json" the prefix has 15 characters, so only names of exactly 21 match. A folder that
// cannot be listed ends the loop at once.
void PreferenceStoreFile::RemoveInterruptedSaves(const fs::path& file) {
  const std::string prefix = file.filename().string() + std::string(kTemporaryTag);
  std::error_code error;
  for (fs::directory_iterator it(FolderOf(file), error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (name.size() != prefix.size() + kTemporarySuffix || !name.starts_with(prefix)) continue;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
  }
}

}  // namespace engine
