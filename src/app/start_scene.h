// The start scene and the scene registry of the game. The start scene holds the process-wide
// components: on a run that signs in, the start-up controller (SplashController) with the scene
// loader, the popup manager and the loading bar; otherwise it loads the first scene at once (the
// placeholder "Home", or with --mode the "Game" scene in that mode). "Map" is a placeholder.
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

// --replay FILE: reads and checks the recorded frame (or shot) for the "Game" scene to play. False
// with error naming the file and, for a malformed one, the byte offset.
bool LoadReplayOption(const Options& options, std::string& error);
// --drill: checks the file on the table it will be played on and hands it to the training game.
bool LoadDrillOption(const Options& options, std::string& error);

// Asks the running game to quit at its next frame (from a signal handler: async-signal-safe).
void RequestQuit();

// The process-wide run component of the start scene: survives scene loads and ends the run on
// --quit-after or a termination signal; when it is given a first scene (runs that do not sign in)
// it loads that scene asynchronously with activation held back until the load reaches 0.9.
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
