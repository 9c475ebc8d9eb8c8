// The "Game" scene: the table for every mode, with the cue, the aiming guide, the shot controls,
// the back button, the training panel and the match controller.
#pragma once

#include <string>

namespace host {
class Engine;
class Scene;
}  // namespace host

namespace match {

struct GameSceneOptions {
  // The table layout file; empty: the one shipped in the data folder.
  std::string TableLayoutPath;
};

void BuildGameScene(host::Scene& scene, const GameSceneOptions& options);
// Registers "Game" with the engine (replacing any earlier definition).
void RegisterGameScene(host::Engine& engine, const GameSceneOptions& options);

// Where the scene's parts are (paths under the scene), for tests and tools.
namespace paths {
inline constexpr const char* kTable = "World/Table";
inline constexpr const char* kSurface = "World/Surface";
inline constexpr const char* kCue = "World/Cue";
inline constexpr const char* kGuide = "World/Guide";
inline constexpr const char* kForceBar = "Canvas/ForceBar";
inline constexpr const char* kSpinButton = "Canvas/SpinButton";
inline constexpr const char* kSpinPanel = "Canvas/SpinPanel";
inline constexpr const char* kButtonBack = "Canvas/ButtonBack";
inline constexpr const char* kPanelTraining = "Canvas/PanelTraining";
inline constexpr const char* kButtonRack = "Canvas/PanelTraining/ButtonRack";
inline constexpr const char* kGameController = "Canvas/GameController";
inline constexpr const char* kPanelPlayer = "Canvas/PanelPlayer";
inline constexpr const char* kPlayer1 = "Canvas/PanelPlayer/Player1";
inline constexpr const char* kPlayer2 = "Canvas/PanelPlayer/Player2";
inline constexpr const char* kPanelTutorial = "Canvas/PanelTutorial";
inline constexpr const char* kTutorialFinger = "Canvas/TutorialFinger";
inline constexpr const char* kPopupNotice = "Canvas/Popups/PopupNotice";
inline constexpr const char* kPopupTutorial = "Canvas/Popups/PopupTutorial";
inline constexpr const char* kPopupResult = "Canvas/Popups/PopupResult";
inline constexpr const char* kButtonRematch = "Canvas/Popups/PopupResult/ButtonRematch";
inline constexpr const char* kButtonResultBack = "Canvas/Popups/PopupResult/ButtonBack";
inline constexpr const char* kButtonTutorialOk = "Canvas/Popups/PopupTutorial/ButtonOk";
}  // namespace paths

}  // namespace match
