/*
 * Drives the audio service from the game: effects for clicks and race cues, a loop while the
 * player flies, and music that glides between two volumes. One registered instance does the work;
 * a further one finds the slot taken in OnCreate and its later steps return early. OnCreate
 * installs the sound table that OnFirstFrame and OnFrame then use by id.
 */
#include "game/ui/SoundManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/MusicScore.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"
#include "game/data/Persistence.h"
#include "game/race/GameplayManager.h"
#include "game/racers/HumanCharacter.h"

namespace game {

namespace {

// Returned by reference so that OnCreate can fill the slot and OnDestroy can empty it.
engine::Ref<SoundManager>& Registered() {
  static engine::Ref<SoundManager> instance;
  return instance;
}

// The enum's number serves directly as the id in the service's table, so the order of
// GameSounds::Id and that of the rendered sounds must agree.
engine::AudioService::SoundId IdOf(GameSounds::Id id) { return static_cast<engine::AudioService::SoundId>(id); }

// An empty result means no problem. NaN fails both comparisons and is therefore reported too.
std::string VolumeProblem(float volume) {
  return volume >= 0.0f && volume <= 1.0f ? std::string() : fmt::format("{} is not a volume from 0 to 1", volume);
}

// Zero is accepted and means no glide in OnFrame; infinity and NaN are reported.
std::string SecondsProblem(float seconds) {
  return std::isfinite(seconds) && seconds >= 0.0f ? std::string() : fmt::format("{} is not a time >= 0 s", seconds);
}

void CheckSoundManagerValues(const SoundManager& manager, engine::FieldProblems& problems) {
  problems.Check("menuMusicVolume", "SoundManager::menuMusicVolume", VolumeProblem(manager.menuMusicVolume));
  problems.Check("raceMusicVolume", "SoundManager::raceMusicVolume", VolumeProblem(manager.raceMusicVolume));
  problems.Check("musicFadeSeconds", "SoundManager::musicFadeSeconds", SecondsProblem(manager.musicFadeSeconds));
  problems.Check("musicDuckSeconds", "SoundManager::musicDuckSeconds", SecondsProblem(manager.musicDuckSeconds));
}

// The music volume of the moment: quieter while a race runs.
float WantedMusicVolume(const SoundManager& manager) {
  // Without a GameplayManager no race counts as running, so the menu volume applies.
  const GameplayManager* gameplay = GameplayManager::Instance().Get();
  return gameplay != nullptr && gameplay->Running() ? manager.raceMusicVolume : manager.menuMusicVolume;
}

}  // namespace

const engine::TypeInfo& SoundManager::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<SoundManager>("SoundManager")
                                           .Field("music", &SoundManager::music)
                                           .Field("menuMusicVolume", &SoundManager::menuMusicVolume)
                                           .Field("raceMusicVolume", &SoundManager::raceMusicVolume)
                                           .Field("musicFadeSeconds", &SoundManager::musicFadeSeconds)
                                           .Field("musicDuckSeconds", &SoundManager::musicDuckSeconds)
                                           .Check(&CheckSoundManagerValues)
                                           .Build();
  return type;
}

engine::Ref<SoundManager> SoundManager::Instance() { return Registered(); }

bool SoundManager::Enabled() { return engine::AudioService::Current().Enabled(); }

void SoundManager::SetEnabled(bool enabled) {
  engine::AudioService::Current().SetEnabled(enabled);
  // The switch works without a store too, but is then not kept.
  if (engine::PreferenceStore* store = Persistence::PreferenceStore()) store->SetInt(PreferenceKey, enabled ? 1 : 0);
}

void SoundManager::Play(GameSounds::Id id) {
  if (Registered() == nullptr) return;
  engine::AudioService& audio = engine::AudioService::Current();
  // An id beyond the installed table plays nothing.
  if (IdOf(id) < audio.SoundCount()) audio.PlayEffect(IdOf(id));
}

void SoundManager::OnGameStart() { Play(GameSounds::Id::Start); }
void SoundManager::OnGameEnd(bool victory) { Play(victory ? GameSounds::Id::Win : GameSounds::Id::Lose); }
void SoundManager::OnPlayerPickUp() { Play(GameSounds::Id::Pickup); }
void SoundManager::OnClick(engine::SceneObject& element) {
  const engine::Button* button = element.GetComponent<engine::Button>();
  const engine::Toggle* toggle = element.GetComponent<engine::Toggle>();
  // Either component is enough, but it must be interactable; a click on a disabled button stays
  // silent.
  if ((button != nullptr && button->IsInteractable()) || (toggle != nullptr && toggle->IsInteractable())) {
    Play(GameSounds::Id::Click);
  }
}

void SoundManager::OnCreate() {
  if (Registered() != nullptr) return;
  Registered() = engine::Ref<SoundManager>(this);
  engine::AudioService& audio = engine::AudioService::Current();
  if (const engine::PreferenceStore* store = Persistence::PreferenceStore()) {
    // A missing key reads as 1, so sound starts switched on.
    audio.SetEnabled(store->GetInt(PreferenceKey, 1) != 0);
  }
  audio.SetSounds(GameSounds::Render(music.Get()));
  clickToken = GetEngine().GetSystem<engine::EventSystem>().onClick.Subscribe(
      [](engine::SceneObject& element) { OnClick(element); });
}

void SoundManager::OnFirstFrame() {
  if (Registered() != this) return;
  // Starts at the wanted volume without a glide; the fade-in is left to PlayMusic.
  musicVolume = WantedMusicVolume(*this);
  engine::AudioService& audio = engine::AudioService::Current();
  audio.SetMusicVolume(musicVolume);
  if (music != nullptr) audio.PlayMusic(IdOf(GameSounds::Id::Music), musicFadeSeconds);
}

void SoundManager::OnFrame() {
  if (Registered() != this) return;
  engine::AudioService& audio = engine::AudioService::Current();
  const GameplayManager* gameplay = GameplayManager::Instance().Get();
  const HumanCharacter* player = gameplay != nullptr ? gameplay->player.Get() : nullptr;
  const bool flying = gameplay != nullptr && gameplay->Running() && player != nullptr && player->IsFlying();
  // Asking the service rather than testing the handle starts the loop once, and again if it has
  // ended during the flight.
  if (flying && !audio.LoopActive(jetpackLoop)) jetpackLoop = audio.StartLoop(IdOf(GameSounds::Id::Jetpack));
  // Handle 0 stands for no loop, so the stop runs once when the flight or race ends.
  if (!flying && jetpackLoop != 0) {
    audio.StopLoop(jetpackLoop);
    jetpackLoop = 0;
  }
  const float wanted = WantedMusicVolume(*this);
  if (wanted != musicVolume) {
    // The step is the share of the full 0 to 1 span covered this frame. With 0.5 s and a frame of
    // 0.02 s it is 0.04, so going from 0.8 to 0.4 takes about ten frames, or 0.2 s. A duration of
    // 0 gives a step of 1, which reaches any volume at once and avoids dividing by zero.
    const float step =
        musicDuckSeconds > 0.0f ? static_cast<float>(GetEngine().UnscaledDeltaTime()) / musicDuckSeconds : 1.0f;
    // The clamp lands exactly on the wanted volume, which lets the inequality test above end the
    // glide.
    musicVolume = wanted > musicVolume ? std::min(wanted, musicVolume + step) : std::max(wanted, musicVolume - step);
    audio.SetMusicVolume(musicVolume);
  }
}

void SoundManager::OnDestroy() {
  // A manager that never registered must not stop the registered one's sounds or clear its slot.
  if (Registered() != this) return;
  engine::AudioService& audio = engine::AudioService::Current();
  audio.StopLoop(jetpackLoop);
  jetpackLoop = 0;
  audio.StopMusic(0.0f);
  // Uses FindSystem and a null test, so destruction also works when the event system is no longer
  // there.
  if (engine::EventSystem* events = GetEngine().FindSystem<engine::EventSystem>())
    events->onClick.Unsubscribe(clickToken);
  clickToken = 0;
  // With the slot empty, Play is silent and a manager created later can register.
  Registered().Reset();
}

}  // namespace game
