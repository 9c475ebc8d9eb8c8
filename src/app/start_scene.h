// The start scene and the scene registry of the game. The start scene holds the process-wide
// components; it loads a placeholder "Home" (title and a button), or with --mode training the
// "Game" scene straight away. "Map" is an empty placeholder that a later layer replaces.
#pragma once
#include <string>
#include <utility>

#include "app/args.h"
#include "host/component.h"

namespace host {
class Engine;
}

namespace app {

inline constexpr const char* kStartScene = "Start";

// Registers "Start", "Home", "Game" and "Map" with the engine.
void RegisterScenes(host::Engine& engine, const Options& options);

// Asks the running game to quit at its next frame (from a signal handler: async-signal-safe).
void RequestQuit();

// The process-wide start-up component of the placeholder start scene: loads the first scene
// asynchronously with activation held back until the load reaches 0.9, survives scene loads,
// and ends the run on --quit-after or a termination signal.
class Bootstrap : public host::Component, public host::HasInstance<Bootstrap> {
 public:
  Bootstrap(float quitAfter, std::string firstScene) : quitAfter_(quitAfter), firstScene_(std::move(firstScene)) {}
  void Awake() override;
  void Start() override;
  void Update(float frameTime) override;

 private:
  float quitAfter_;
  std::string firstScene_;
};

}  // namespace app
