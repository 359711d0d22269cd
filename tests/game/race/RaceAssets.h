/*
 * Writes the JSON files of a complete small race below a given folder, and does no more than that:
 * registering the types and loading the scene are left to the caller. Files name each other by
 * paths relative to that folder, through "asset" and "template", while objects inside one file are
 * linked by "id" and "ref". The scene leads to the game settings, these to the level, and the
 * level to the segment, into which the computer racers are written. A renamed file or id therefore
 * has to be changed wherever it is named.
 */
#pragma once

// A small game in designer data, written into a folder for whole-race tests and benchmarks: the game scene with its
// managers, screens, input handler, camera and player's racer, and one level kind of one segment. The segment is a
// straight course along +z: ground from z = -5 to 50, a gap to z = 60 that needs a second of flight, ground on to
// z = 110 with the goal at z = 100; two fuel cans lie 3 units off the middle line at z = 20 and 38, so a racer that
// runs straight ahead takes none and falls into the gap; three waypoints on the middle line; `bots` computer racers
// in rows behind the start.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/data/TypeRegistry.h"
#include "engine/nav/RegisterNavTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/data/RegisterPlayerDataTypes.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/race/RegisterRaceTypes.h"
#include "game/racers/RegisterRacerTypes.h"
#include "game/ui/RegisterUiTypes.h"

namespace racetest {

// Creates the parent folders as needed and replaces a file that already exists. The stream is a
// temporary, so the text is flushed and the file closed before the function returns.
inline void WriteFile(const std::filesystem::path& root, const std::string& relative, const std::string& text) {
  const std::filesystem::path file = root / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// With bots at 0 the racer text stays empty and the segment is still valid JSON, holding just the
// ground, fuel, course and goal.
inline void WriteRaceAssets(const std::filesystem::path& root, int bots = 2) {
  // The single entry starts at level 0, and the level it names asks for one segment from a list of
  // one template, so there is only one course to pick.
  WriteFile(root, "settings/game-settings.json", R"({"type": "GameSettings", "levelsSettings": [
      {"startLevel": 0, "settings": {"asset": "levels/all.json"}}]})");
  WriteFile(root, "levels/all.json", R"({"type": "LevelSettings", "segmentsNumber": 1,
      "segmentsTemplates": [{"asset": "segments/gap.json"}]})");
  WriteFile(root, "items/coins.json", R"({"type": "ItemSettings", "id": 1, "itemType": "Currency"})");
  WriteFile(root, "variables/coins.json", R"({"type": "LongVariable"})");
  // The player's racer and the bots share this graph. It declares four parameters but a single
  // state and no transitions.
  WriteFile(root, "animation/racer.json", R"({"type": "AnimationGraph", "parameters": [
      {"name": "Fly", "type": "Bool"}, {"name": "Fall", "type": "Bool"}, {"name": "Speed", "type": "Float"},
      {"name": "Reset", "type": "Trigger"}], "defaultState": "Run", "states": [{"name": "Run"}]})");
  WriteFile(root, "templates/fuel.json", R"({"type": "Template", "root": {"name": "Fuel", "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 0.5}, {"type": "Fuel"}]}})");
  // The bot's body is kinematic, unlike the player's in the scene below. The "back" reference is
  // met by the child at the end of this template; the player has a child of its own with the same
  // id.
  WriteFile(root, "templates/bot.json", R"({"type": "Template", "root": {"name": "Bot", "layer": 2, "components": [
      {"type": "CapsuleCollider", "center": [0, 1, 0], "friction": 0}, {"type": "Rigidbody", "isKinematic": true},
      {"type": "AnimationStateMachine", "graph": {"asset": "animation/racer.json"}}, {"type": "Jetpack", "fuelRoot": {"ref": "back"}},
      {"type": "BotCharacter", "checkForwardFuelMaxDistance": 4, "checkWayFuelMaxAngle": 30,
       "checkWayFuelMaxDeviationDistance": 6}],
      "children": [{"name": "Back", "id": "back", "position": [0, 1, -0.4]}]}})");

  std::string racers;
  // Each entry begins with a comma because the list is appended after the goal in the segment's
  // children.
  for (int i = 0; i < bots; ++i) {
    // Four to a row, 3 units apart: i = 0 to 3 gives x = -4.5, -1.5, 1.5 and 4.5 at z = -3, and i
    // = 4 begins the next row at x = -4.5, z = -6. The integer division i / 4 is what keeps a
    // whole row on one z.
    racers += fmt::format(R"(, {{"template": "templates/bot.json", "name": "Bot {}", "position": [{}, 0, {}]}})", i,
                          -4.5 + 3.0 * (i % 4), -3.0 - 3.0 * (i / 4));
  }
  // A format pattern, not finished JSON: doubled braces come out as single ones, and the two open
  // places take the number and the z position. The box is a trigger as wide as the ground, so
  // racers off the middle line cross it too.
  const char* waypoint = R"({{"name": "W{}", "position": [0, 1, {}], "components": [{{"type": "Waypoint"}},
      {{"type": "BoxCollider", "isTrigger": true, "size": [14, 3, 1]}}]}})";
  // The ground boxes are centred on their positions: 22.5 with length 55 reaches from z = -5 to
  // 50, and 85 with length 50 from 60 to 110. At y = -0.5 with height 1 their top lies at y = 0,
  // where the bots are placed. Moving one end of the gap means changing both position and size.
  WriteFile(root, "segments/gap.json",
            fmt::format(R"({{"type": "Template", "root": {{"name": "Gap", "children": [
      {{"name": "Near", "position": [0, -0.5, 22.5], "components": [{{"type": "BoxCollider", "size": [14, 1, 55]}}]}},
      {{"name": "Far", "position": [0, -0.5, 85], "components": [{{"type": "BoxCollider", "size": [14, 1, 50]}}]}},
      {{"template": "templates/fuel.json", "name": "Fuel A", "position": [3, 0.5, 20]}},
      {{"template": "templates/fuel.json", "name": "Fuel B", "position": [-3, 0.5, 38]}},
      {{"name": "Course", "components": [{{"type": "Course"}}], "children": [{}, {}, {}]}},
      {{"name": "Goal", "position": [0, 1, 100], "components": [{{"type": "Goal"}},
        {{"type": "BoxCollider", "isTrigger": true, "size": [14, 4, 1]}}]}}{}]}}}})",
                        fmt::format(fmt::runtime(waypoint), 0, 25), fmt::format(fmt::runtime(waypoint), 1, 55),
                        fmt::format(fmt::runtime(waypoint), 2, 90), racers));

  // The on-screen joystick and the input handler both name this slot as their axis, so the two
  // must keep the same path to stay connected.
  WriteFile(root, "ui/axis.json", R"({"type": "VectorSlot"})");
  WriteFile(root, "ui/held.json", R"({"type": "BoolSlot"})");
  // References may point forward: the input handler names the joystick that comes after it. The
  // main screen is the only screen that isn't marked inactive; the in-game, win and lose screens
  // and the joystick start switched off. The input object's anchors run from 0 to 1 with no size
  // offset, so its transparent image covers the whole canvas. Each reference with a "component"
  // picks that component on the named object, so the type has to be present there. The player
  // shares layer 2 with the bots.
  WriteFile(root, "scenes/game.json", R"({"type": "Scene", "objects": [
      {"name": "Main", "components": [{"type": "MainManager", "gameSettings": {"asset": "settings/game-settings.json"},
        "coinsItem": {"asset": "items/coins.json"}, "animatedInventoryCoinsVariable": {"asset": "variables/coins.json"}}]},
      {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
        {"name": "Input", "id": "input", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeOffset": [0, 0]},
          {"type": "Image", "color": "#00000000"},
          {"type": "InputHandler", "joystick": {"ref": "joystick", "component": "UIJoystick"},
           "joystickAxis": {"asset": "ui/axis.json"}}]},
        {"name": "Joystick", "id": "joystick", "active": false, "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchorOffset": [0, 400]},
          {"type": "UIJoystick", "handle": {"ref": "knob", "component": "RectTransform"},
           "background": {"ref": "base", "component": "RectTransform"}, "radius": 100, "dynamic": true,
           "releaseButton": {"asset": "ui/held.json"}, "axis": {"asset": "ui/axis.json"}}],
         "children": [{"name": "Base", "id": "base", "components": [{"type": "RectTransform"}]},
                      {"name": "Knob", "id": "knob", "components": [{"type": "RectTransform"}]}]},
        {"name": "Main screen", "id": "main", "components": [{"type": "RectTransform"},
          {"type": "MainScreen", "startButton": {"ref": "start", "component": "Button"}}],
         "children": [{"name": "Start", "id": "start", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                                                   {"type": "Button"}]}]},
        {"name": "In-game screen", "id": "ingame", "active": false, "components": [{"type": "InGameScreen"}]},
        {"name": "Win screen", "id": "win", "active": false, "components": [{"type": "RectTransform"},
          {"type": "WinScreen", "continueButton": {"ref": "win-continue", "component": "Button"}}],
         "children": [{"name": "Continue", "id": "win-continue", "components": [{"type": "RectTransform"},
                                                                            {"type": "Image"}, {"type": "Button"}]}]},
        {"name": "Lose screen", "id": "lose", "active": false, "components": [{"type": "RectTransform"},
          {"type": "LoseScreen", "continueButton": {"ref": "lose-continue", "component": "Button"}}],
         "children": [{"name": "Continue", "id": "lose-continue", "components": [{"type": "RectTransform"},
                                                                             {"type": "Image"}, {"type": "Button"}]}]}]},
      {"name": "UI", "components": [{"type": "UIManager", "mainScreen": {"ref": "main", "component": "MainScreen"},
        "inGameScreen": {"ref": "ingame", "component": "InGameScreen"},
        "winScreen": {"ref": "win", "component": "WinScreen"}, "loseScreen": {"ref": "lose", "component": "LoseScreen"}}]},
      {"name": "Player", "id": "player", "layer": 2, "components": [
        {"type": "CapsuleCollider", "center": [0, 1, 0], "friction": 0}, {"type": "Rigidbody"},
        {"type": "AnimationStateMachine", "graph": {"asset": "animation/racer.json"}}, {"type": "Jetpack", "fuelRoot": {"ref": "back"}}, {"type": "HumanCharacter"}],
        "children": [{"name": "Back", "id": "back", "position": [0, 1, -0.4]}]},
      {"name": "Camera", "id": "camera", "position": [0, 6, -8], "rotation": [25, 0, 0],
       "components": [{"type": "Camera", "farClipPlane": 250}]},
      {"name": "Gameplay", "components": [{"type": "GameplayManager", "gameCamera": {"ref": "camera", "component": "Camera"},
        "inputHandler": {"ref": "input", "component": "InputHandler"},
        "player": {"ref": "player", "component": "HumanCharacter"}}]}]})");
}

}  // namespace racetest
