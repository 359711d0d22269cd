/*
 * Checks how SDL events become platform events, and how hiding, restoring and quitting affect
 * pointers, saving, sound and frame time. The fixture opens a small hidden window and attaches a
 * recorder as listener; tests push made-up SDL events, pump the platform and compare what the
 * recorder received. Events that make the window go away are handed straight to ProcessEvent
 * instead. The last test covers the headless platform, which takes ready-made platform events and
 * needs no SDL window.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/AudioService.h"
#include "engine/platform/HapticService.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/PlatformListener.h"
#include "engine/platform/RecordingAudioService.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Screen.h"

namespace engine {
namespace {

// The expected positions below follow from this size. A finger at (0.5, 0.25) lands at x = 0.5 *
// 90 = 45 and, counted from the bottom, y = 160 - 0.25 * 160 = 120.
constexpr int kWidth = 90, kHeight = 160;

class Recorder final : public PlatformListener {
 public:
  void OnPlatformEvent(const PlatformEvent& event) override { events.push_back(event); }
  std::vector<PlatformEvent> events;
};

// Synthesised SDL events go through SDL's queue and the platform's pump, as a device's would.
class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const WindowSettings settings{.width = kWidth, .height = kHeight, .vsync = false, .hidden = true};
    // GoogleTest skips the test body after a fatal failure in SetUp, so no test goes on with a
    // platform that did not open.
    try {
      platform.Init(engine, settings);
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
    platform.SetListener(&recorder);
    platform.PumpEvents();  // whatever the window's opening queued
    recorder.events.clear();
  }

  // SDL gives finger positions as fractions of the window, 0 to 1 from the top-left, while the
  // mouse helpers below take pixels from the same corner.
  static void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    SDL_PushEvent(&event);
  }
  // The value of which tells a real mouse, 0 in these tests, from SDL_TOUCH_MOUSEID, which marks
  // mouse events SDL derives from a touch.
  static void MouseButton(Uint32 type, Uint32 which, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.which = which;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
  static void MouseMotion(Uint32 which, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = which;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
  }
  static void Window(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
  }

  Engine engine;
  Recorder recorder;  // outlives the platform, which tells it of the pointers its shutdown releases
  SdlPlatform platform;
};

struct Expected {
  PlatformEvent::Kind kind;
  int pointer;
  float x, y;  // pixels from the bottom-left
};

void ExpectEvents(const std::vector<PlatformEvent>& events, const std::vector<Expected>& expected) {
  // A mismatch returns from this helper before the loop can index past the shorter list; the
  // calling test still carries on.
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].pointerId, expected[i].pointer) << i;
    EXPECT_NEAR(events[i].position.x, expected[i].x, 0.01f) << i;
    EXPECT_NEAR(events[i].position.y, expected[i].y, 0.01f) << i;
  }
}

using Kind = PlatformEvent::Kind;

TEST_F(SdlPlatformTest, ATouchAndTheMouseEchoSdlMakesOfItCountOnce) {
  Finger(SDL_FINGERDOWN, 501, 0.5f, 0.25f);
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 45, 40);  // SDL's echo of the touch
  Finger(SDL_FINGERMOTION, 501, 0.6f, 0.25f);
  MouseMotion(SDL_TOUCH_MOUSEID, 54, 40);
  Finger(SDL_FINGERUP, 501, 0.6f, 0.5f);
  MouseButton(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 54, 80);
  ASSERT_TRUE(platform.PumpEvents());
  // Six events go in and three come out, at the finger's positions: the move to 0.6 gives x = 54,
  // and lifting at 0.5 gives y = 80.
  ExpectEvents(recorder.events,
               {{Kind::PointerDown, 0, 45, 120}, {Kind::PointerMove, 0, 54, 120}, {Kind::PointerUp, 0, 54, 80}});
}

TEST_F(SdlPlatformTest, TouchesTakeTheLowestFreeIdAndTheMouseIsMinusOne) {
  Finger(SDL_FINGERDOWN, 900, 0.0f, 0.0f);  // id 0, top-left
  Finger(SDL_FINGERDOWN, 901, 1.0f, 1.0f);  // id 1, bottom-right
  Finger(SDL_FINGERUP, 900, 0.0f, 0.0f);
  Finger(SDL_FINGERDOWN, 902, 0.5f, 0.5f);    // id 0 again
  Finger(SDL_FINGERMOTION, 777, 0.5f, 0.5f);  // never pressed: nothing
  MouseMotion(0, 10, 10);                     // the mouse moving unpressed: nothing
  MouseButton(SDL_MOUSEBUTTONDOWN, 0, 10, 150);
  MouseMotion(0, 20, 140);
  MouseButton(SDL_MOUSEBUTTONUP, 0, 20, 140);
  ASSERT_TRUE(platform.PumpEvents());
  // SDL's y runs down and the platform's runs up, so the mouse at 150 arrives at 160 - 150 = 10.
  // Finger 902 gets id 0 because 900 has given it up, while 901 still holds 1.
  ExpectEvents(recorder.events, {{Kind::PointerDown, 0, 0, kHeight},
                                 {Kind::PointerDown, 1, kWidth, 0},
                                 {Kind::PointerUp, 0, 0, kHeight},
                                 {Kind::PointerDown, 0, 45, 80},
                                 {Kind::PointerDown, -1, 10, 10},
                                 {Kind::PointerMove, -1, 20, 20},
                                 {Kind::PointerUp, -1, 20, 20}});
}

TEST_F(SdlPlatformTest, TextInputArrivesAsTextEvents) {
  platform.StartTextInput();
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // SDL carries the text as UTF-8 in a fixed array inside the event; the bounded copy also
  // terminates it.
  SDL_strlcpy(event.text.text, "1,5é", sizeof event.text.text);
  SDL_PushEvent(&event);
  ASSERT_TRUE(platform.PumpEvents());
  platform.StopTextInput();
  // The whole string comes as one event, not one per character.
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].kind, Kind::TextInput);
  EXPECT_EQ(std::string(recorder.events[0].text), "1,5é");
}

TEST_F(SdlPlatformTest, HidingPausesReleasesPointersAndSavesAndQuittingSavesOnce) {
  int saves = 0;
  platform.SetSaveHook([&] { ++saves; });
  Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
  ASSERT_TRUE(platform.PumpEvents());
  SDL_Event hidden{};
  hidden.type = SDL_WINDOWEVENT;
  hidden.window.event = SDL_WINDOWEVENT_MINIMIZED;
  platform.ProcessEvent(hidden);  // not pumped: a pump would sleep until the window comes back
  EXPECT_TRUE(platform.Paused());
  EXPECT_EQ(saves, 1);
  // The first event is the PointerDown pumped above. The second was made by the platform itself,
  // as no finger-up was ever sent.
  ASSERT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[1].kind, Kind::PointerUp);  // the touch ends with the window gone

  Window(SDL_WINDOWEVENT_RESTORED);
  ASSERT_TRUE(platform.PumpEvents());
  EXPECT_FALSE(platform.Paused());
  EXPECT_EQ(platform.NewFrame(), 0.0) << "time while minimised does not count";

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // A second quit in the queue must not save again: the total of 2 is one save for minimising and
  // one for quitting.
  SDL_PushEvent(&quit);
  EXPECT_FALSE(platform.PumpEvents());
  EXPECT_TRUE(platform.QuitRequested());
  EXPECT_EQ(saves, 2);
}

// Sound stops with the window, in each way it can go, and comes back with it.
TEST_F(SdlPlatformTest, SoundPausesWhileTheWindowIsGoneAndComesBackWithIt) {
  RecordingAudioService audio;
  // Installed after SetUp has started the platform, so the test also shows that the pause reaches
  // whichever service is current when the event arrives.
  AudioService::Install(&audio);
  std::vector<SoundBuffer> sounds(1);
  sounds[0].name = "tune";
  sounds[0].loop = true;
  audio.SetSounds(std::move(sounds));
  audio.PlayMusic(0, 0.0f);
  struct Way {
    const char* label;
    Uint32 goneType, backType;  // SDL_WINDOWEVENT: with the window events below
    Uint8 gone, back;
  };
  const Way ways[] = {
      {"hidden", SDL_WINDOWEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
      {"minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
      {"background", SDL_APP_DIDENTERBACKGROUND, SDL_APP_DIDENTERFOREGROUND, 0, 0}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    SDL_Event event{};
    event.type = way.goneType;
    event.window.event = way.gone;
    platform.ProcessEvent(event);
    EXPECT_TRUE(audio.Paused());
    EXPECT_TRUE(audio.Silent());
    event.type = way.backType;
    event.window.event = way.back;
    platform.ProcessEvent(event);
    EXPECT_FALSE(audio.Paused());
    // 0 is the id of "tune", the only sound in the table, and not a sign that nothing plays.
    EXPECT_EQ(audio.SoundingMusic(), 0);
  }
  // Uninstalled while audio is still alive; its state passes to the silent service, whose table is
  // then emptied so that later tests do not inherit it.
  AudioService::Install(nullptr);
  AudioService::Current().SetSounds({});
}

TEST_F(SdlPlatformTest, TheScreenFollowsTheDrawableAndHapticsPlayWithoutADevice) {
  EXPECT_EQ(engine.GetSystem<Screen>().Width(), platform.PixelWidth());
  EXPECT_EQ(engine.GetSystem<Screen>().Height(), platform.PixelHeight());
  EXPECT_EQ(platform.PixelWidth(), kWidth);
  HapticService::Current().PlaySelection();  // no rumble device here: nothing happens, nothing fails
  platform.Shutdown();
  // Shutting down a platform that is already shut down has to be harmless.
  platform.Shutdown();
  EXPECT_FALSE(platform.Initialised());
}

TEST(HeadlessPlatformTest, DeliversPostedEventsInOrderAndSavesOnQuit) {
  Engine engine;
  Recorder recorder;
  HeadlessPlatform platform;
  WindowSettings settings;
  settings.width = 200;
  settings.height = 400;
  platform.Init(engine, settings);
  EXPECT_EQ(engine.GetSystem<Screen>().Height(), 400);
  int saves = 0;
  platform.SetListener(&recorder);
  platform.SetSaveHook([&] { ++saves; });
  // The kind is left at its default, which the expectation below shows to be PointerDown.
  PlatformEvent press;
  press.pointerId = 0;
  press.position = {10, 20};
  PlatformEvent release = press;
  release.kind = Kind::PointerUp;
  platform.Post(press);
  platform.Post(release);
  EXPECT_TRUE(platform.PumpEvents());
  // Posted positions already count from the bottom-left and arrive unchanged, with no flip as for
  // SDL's.
  ExpectEvents(recorder.events, {{Kind::PointerDown, 0, 10, 20}, {Kind::PointerUp, 0, 10, 20}});
  // The frame time is a fixed step and does not depend on how long the test has taken.
  EXPECT_DOUBLE_EQ(platform.NewFrame(), 1.0 / 60.0);
  platform.RequestQuit();
  EXPECT_FALSE(platform.PumpEvents());
  // Once quit is requested, pumping keeps returning false, but the save hook runs only the first
  // time.
  EXPECT_FALSE(platform.PumpEvents());
  EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace engine
