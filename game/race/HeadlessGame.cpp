/*
 * Builds a playable game scene with no window and hands out its engine and gameplay manager. The
 * constructor sets the process-wide state first, then loads the scene, checks and adjusts its
 * managers, and runs one frame last. That order matters: loading already runs the creation steps,
 * while the first-frame steps wait for the closing RunFrame and so see whatever was changed in
 * between.
 */
#include "game/race/HeadlessGame.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/PreferenceStore.h"
#include "engine/data/Template.h"
#include "game/data/Persistence.h"
#include "game/helpers/SingletonHelper.h"
#include "game/race/GameplayManager.h"
#include "game/race/MainManager.h"
#include "game/ui/InputHandler.h"
#include "game/ui/UIManager.h"

namespace game {

HeadlessGame::HeadlessGame(engine::AssetDatabase& assets, engine::PreferenceStore& preferences, std::int32_t level,
                           engine::EngineSettings settings, bool useJoystick)
    : engine(settings) {
  engine::Random::InitState(0);
  // Must come before the scene loads, because the creation step of MainManager calls
  // Persistence::Load().
  Persistence::SetPreferenceStore(&preferences);
  // A constructor that throws never reaches its destructor, so the handler below has to detach the
  // store itself; otherwise Persistence would keep a pointer to a store the caller may destroy.
  try {
    preferences.AttachTo(engine);
    SceneHelpers::SingletonHelper::RegisterHook();
    const engine::Ref<engine::Template> scene = assets.Load<engine::Template>(kScenePath);
    engine::LoadScene(engine, scene);  // outside a frame: built now, creation steps run, first frames pending
    const std::string where = "HeadlessGame::HeadlessGame(): " + std::string(kScenePath);
    if (GameplayManager::Instance() == nullptr) {
      throw engine::InvalidOperationError(where + ": holds no GameplayManager");
    }
    if (MainManager::Instance() == nullptr) throw engine::InvalidOperationError(where + ": holds no MainManager");
    if (UIManager::Instance() == nullptr) throw engine::InvalidOperationError(where + ": holds no UIManager");
    // The argument counts from 0 and forceLevel from 1, so level 4 is stored as 5; a negative
    // level leaves the field as the scene set it.
    if (level >= 0) GameplayManager::Instance()->forceLevel = level + 1;
    if (useJoystick) {
      InputHandler* input = GameplayManager::Instance()->inputHandler.Get();
      if (input == nullptr) throw engine::InvalidOperationError(where + ": the gameplay manager has no input handler");
      input->SetUseJoystick(true);
    }
    engine.RunFrame(engine.FixedDeltaTime());
  } catch (...) {
    Persistence::SetPreferenceStore(nullptr);
    throw;
  }
}

// The body runs before the engine member is destroyed, so components torn down with the engine
// find Persistence already without a store.
HeadlessGame::~HeadlessGame() { Persistence::SetPreferenceStore(nullptr); }

GameplayManager& HeadlessGame::Gameplay() const {
  // Looked up on every call instead of being kept, so a destroyed manager gives an error here and
  // not a dangling reference.
  GameplayManager* manager = GameplayManager::Instance().Get();
  if (manager == nullptr) throw engine::InvalidOperationError("HeadlessGame::Gameplay(): the gameplay manager is gone");
  return *manager;
}

}  // namespace game
