#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/Synthesizer.h"
#include "engine/platform/AudioService.h"
#include "engine/platform/SdlAudioService.h"

// The SDL2_mixer backend on SDL's own drivers: "dummy" takes the mixed sound and drops it, an unknown driver name
// stands for a machine without sound.
namespace engine {
namespace {

std::vector<SoundBuffer> Table() {
  Synthesizer synthesizer;
  std::vector<SoundBuffer> table;
  for (const char* name : {"beep", "hum", "tune"}) {
    SynthVoice voice;
    std::vector<float> mix(Synthesizer::Samples(0.05));
    synthesizer.Render(voice, mix);
    table.push_back(Synthesizer::FinishOneShot(name, mix));
  }
  table[1].loop = table[2].loop = true;
  table.push_back(SoundBuffer{"empty", {}, false});  // plays as nothing
  return table;
}

// Every call of the service on an open device and on none: nothing may crash, leak or read freed samples (the
// sanitizer run watches), and a missing device is told once.
TEST(SdlAudioServiceTest, PlaysOnADeviceAndRunsSilentWithoutOneSayingSoOnce) {
  struct Case {
    const char* driver;
    bool device;
  };
  testing::internal::CaptureStderr();
  for (const Case& c : {Case{"no-such-driver", false}, Case{"no-such-driver", false}, Case{"dummy", true}}) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    SdlAudioService audio;
    EXPECT_EQ(audio.HasDevice(), c.device);
    AudioService::Install(&audio);
    audio.SetSounds(Table());
    audio.PlayMusic(2, 0.5f);
    const AudioService::LoopHandle hum = audio.StartLoop(1);
    for (int i = 0; i < 20; ++i) audio.PlayEffect(0);  // more than there are effect channels
    audio.PlayEffect(3);
    audio.SetEffectsVolume(0.5f);
    audio.SetMusicVolume(0.25f);
    audio.SetPaused(true);
    audio.SetPaused(false);
    audio.SetEnabled(false);
    audio.SetEnabled(true);
    audio.SetSounds(Table());  // the old chunks go while nothing plays them
    audio.PlayMusic(2, 0.0f);
    audio.StopLoop(hum);
    audio.StartLoop(1);
  }  // still installed and playing: it hands over to the silent service, then closes the device
  unsetenv("SDL_AUDIODRIVER");
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string line = "SdlAudioService: no audio device (";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "once\n" << said;
  EXPECT_NE(said.find("); the game runs without sound\n"), std::string::npos) << said;
  EXPECT_EQ(AudioService::Current().SoundCount(), 4) << "the silent service holds the table again";
  AudioService::Current().SetSounds({});
}

}  // namespace
}  // namespace engine
