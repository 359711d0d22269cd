/*
 * Writes the game's sounds out as WAV files. It makes sure of the output folder first, then builds
 * a headless game, whose construction fills the current audio service, and walks that service's
 * sounds by id. A sound that cannot be written is reported and counted while the rest go on, and
 * one failure is enough for exit status 1.
 */
#include "app/SoundsCommand.h"

#include <fmt/core.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <system_error>

#include "engine/audio/SoundBuffer.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/PreferenceStore.h"
#include "engine/platform/AudioService.h"
#include "game/race/HeadlessGame.h"

namespace fs = std::filesystem;

namespace {

// Writes `sound` to `file` through a temporary file beside it; empty on success, else the reason.
std::string WriteWav(const engine::SoundBuffer& sound, const fs::path& file) {
  // The suffix is added to the full name ("a.wav" becomes "a.wav.partial"), so the file is in the
  // same folder and can be renamed into place.
  const fs::path temporary = fs::path(file).concat(".partial");
  SF_INFO info{};
  info.samplerate = engine::SoundBuffer::kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* writer = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (writer == nullptr) return sf_strerror(nullptr);
  const auto count = static_cast<sf_count_t>(sound.samples.size());
  const sf_count_t written = sf_write_short(writer, sound.samples.data(), count);
  // The error text must be copied before sf_close, which frees the handle it is asked from.
  std::string problem = written == count ? std::string() : std::string(sf_strerror(writer));
  if (sf_close(writer) != 0 && problem.empty()) problem = "the file could not be closed";
  std::error_code error;
  if (problem.empty()) {
    // Reached only after a complete write and a successful close, so a failed write leaves an
    // earlier file as it was.
    fs::rename(temporary, file, error);
    if (error) problem = error.message();
  }
  if (!problem.empty()) fs::remove(temporary, error);
  return problem;
}

}  // namespace

int SoundsCommand::Run(const fs::path& assets, const fs::path& out) {
  std::error_code error;
  const fs::file_status folder = fs::status(out, error);
  // A status that could not be determined does not count as existing, so it goes on to
  // create_directories, whose error gives the reason.
  if (fs::exists(folder) && !fs::is_directory(folder)) {
    fmt::print(stderr, "jetstack sounds: {}: exists and is not a folder\n", out.string());
    return 1;
  }
  if (!fs::exists(folder)) {
    fs::create_directories(out, error);
    if (error) {
      fmt::print(stderr, "jetstack sounds: {}: the folder cannot be made: {}\n", out.string(), error.message());
      return 1;
    }
  }

  engine::AssetDatabase database(assets);
  engine::PreferenceStore preferences{fs::path()};  // nothing read or saved
  game::HeadlessGame game(database, preferences);   // its sound manager renders every sound into the service
  const engine::AudioService& audio = engine::AudioService::Current();
  int failed = 0;
  for (engine::AudioService::SoundId id = 0; id < audio.SoundCount(); ++id) {
    const engine::SoundBuffer& sound = audio.Sound(id);
    const fs::path file = out / (sound.name + ".wav");
    // Looks at the name itself without following links, so even a link to a regular file is
    // refused. A missing file passes.
    const fs::file_status existing = fs::symlink_status(file, error);
    if (fs::exists(existing) && !fs::is_regular_file(existing)) {
      fmt::print(stderr, "jetstack sounds: {}: exists and is not a regular file; left alone\n", file.string());
      ++failed;
      continue;
    }
    if (const std::string problem = WriteWav(sound, file); !problem.empty()) {
      fmt::print(stderr, "jetstack sounds: {}: cannot be written: {}\n", file.string(), problem);
      ++failed;
      continue;
    }
    const int peak = sound.Peak();
    // A peak at half of full scale gives 20 * log10(0.5), printed as -6.0. Silence skips the
    // logarithm of zero and shows minus infinity.
    const double fraction = static_cast<double>(peak) / engine::SoundBuffer::kFullScale;
    fmt::print("{}: {:.3f} s, peak {} ({:.1f} dBFS){}\n", file.string(), sound.Seconds(), peak,
               peak > 0 ? 20.0 * std::log10(fraction) : -INFINITY, sound.loop ? ", loop" : "");
  }
  if (failed > 0) {
    fmt::print(stderr, "jetstack sounds: {} of {} sound(s) not written\n", failed, audio.SoundCount());
    return 1;
  }
  fmt::print("jetstack sounds: {} sound(s) written to {}\n", audio.SoundCount(), out.string());
  return 0;
}
