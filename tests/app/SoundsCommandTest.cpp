/*
 * Runs the `sounds` command through RunJetstack and judges it by its exit code, its printed lines
 * and what it leaves in a scratch folder. The first test decodes each file with libsndfile and
 * checks format and loudness; the second puts obstacles in the way and checks that they are still
 * there afterwards. Both tests compare whole output lines, so a change to the command's wording
 * has to be made here too.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/app/RunJetstack.h"

// `jetstack sounds --out DIR`: the WAV files as a listener gets them, read back with libsndfile.
namespace apptest {
namespace {

namespace fs = std::filesystem;

// The total of 7 is also written out in the expected messages and in the folder count, so adding a
// sound means changing those as well.
const char* const kSounds[] = {"jetpack", "pickup", "start", "win", "lose", "click", "music"};

struct Wav {
  SF_INFO info{};
  std::vector<std::int16_t> samples;
};

// A file that cannot be opened gives zeroed info and no samples; the callers' checks on format and
// size then fail.
Wav Read(const fs::path& file) {
  Wav wav;
  SNDFILE* reader = sf_open(file.c_str(), SFM_READ, &wav.info);
  if (reader == nullptr) return wav;
  wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
  // sf_read_short counts single samples, which for one channel is the same as frames. The second
  // resize cuts the buffer to what was really read, so a truncated file does not pass on padding
  // zeros.
  wav.samples.resize(static_cast<std::size_t>(sf_read_short(reader, wav.samples.data(), wav.info.frames)));
  sf_close(reader);
  return wav;
}

std::string Text(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

TEST(SoundsCommandTest, WritesEverySoundAsAWavFileThatStartsAndEndsAtSilenceAndNeverClips) {
  Scratch scratch;
  const fs::path out = scratch.Path() / "new" / "sounds";  // made as needed
  for (int run = 0; run < 2; ++run) {                      // the second run replaces the files
    const RunResult result = RunJetstack({"sounds", "--out", out.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("jetstack sounds: 7 sound(s) written to " + out.string() + "\n"), std::string::npos)
        << result.output;
  }
  for (const char* name : kSounds) {
    SCOPED_TRACE(name);
    const Wav wav = Read(out / (std::string(name) + ".wav"));
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(wav.info.channels, 1);
    EXPECT_EQ(wav.info.samplerate, 44100);
    // Stops here on a short or unreadable file, because front() and back() below need at least one
    // sample.
    ASSERT_GT(wav.samples.size(), 100u);
    int peak = 0;
    for (const std::int16_t sample : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
    // In whole numbers the peak has to lie from 8192 to 31127: loud enough to hear, with headroom
    // below full scale.
    EXPECT_GT(peak, 32767 / 4);
    EXPECT_LT(peak, 32767 * 95 / 100);
    EXPECT_LE(std::abs(wav.samples.front()), 327) << "within 1% of silence";
    EXPECT_LE(std::abs(wav.samples.back()), 327);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 7) << "no file left over";
}

// Nothing but a regular file is ever replaced; what is refused is said, and the rest is still written.
TEST(SoundsCommandTest, RefusesAFileAsTheFolderAndLeavesWhatIsNotARegularFileAlone) {
  Scratch scratch;
  const fs::path file = scratch.Path() / "sounds";
  std::ofstream(file) << "keep";
  const RunResult refused = RunJetstack({"sounds", "--out", file.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.output.find("jetstack sounds: " + file.string() + ": exists and is not a folder\n"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(Text(file), "keep");

  const fs::path out = scratch.Path() / "out";
  fs::create_directory(out);
  // Opening a FIFO for writing blocks until a reader appears, so a command that opened music.wav
  // before looking at its type could hang here.
  ASSERT_EQ(mkfifo((out / "music.wav").c_str(), 0600), 0);
  const fs::path target = scratch.Path() / "target";
  std::ofstream(target) << "keep";
  // A check that follows links would see a regular file here. The link must survive and its target
  // must still read "keep", which rules out both replacing the link and writing through it.
  fs::create_symlink(target, out / "jetpack.wav");
  fs::create_directory(out / "win.wav");
  const RunResult partly = RunJetstack({"sounds", "--out", out.string()});
  // The exit code is 1 although four of the seven sounds are written.
  EXPECT_EQ(partly.exitCode, 1) << partly.output;
  for (const char* name : {"music.wav", "jetpack.wav", "win.wav"}) {
    EXPECT_NE(partly.output.find((out / name).string() + ": exists and is not a regular file; left alone\n"),
              std::string::npos)
        << name << " in\n"
        << partly.output;
  }
  EXPECT_NE(partly.output.find("jetstack sounds: 3 of 7 sound(s) not written\n"), std::string::npos) << partly.output;
  EXPECT_TRUE(fs::is_fifo(out / "music.wav"));
  EXPECT_TRUE(fs::is_symlink(out / "jetpack.wav"));
  EXPECT_EQ(Text(target), "keep");
  EXPECT_TRUE(fs::is_directory(out / "win.wav"));
  EXPECT_GT(Read(out / "pickup.wav").samples.size(), 100u) << "the others are written";
}

}  // namespace
}  // namespace apptest
