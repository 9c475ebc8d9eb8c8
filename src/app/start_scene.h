// The start scene and the scene registry of the game. The start scene holds the process-wide
// components; for now it loads a placeholder "Home" (title and a button), and "Game" and "Map"
// are empty placeholders that the next layers replace.
#pragma once
#include <string>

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

// The process-wide start-up component of the placeholder start scene: loads "Home"
// asynchronously with activation held back until the load reaches 0.9, survives scene loads,
// and ends the run on --quit-after or a termination signal.
class Bootstrap : public host::Component, public host::HasInstance<Bootstrap> {
 public:
  explicit Bootstrap(float quitAfter) : quitAfter_(quitAfter) {}
  void Awake() override;
  void Start() override;
  void Update(float frameTime) override;

 private:
  float quitAfter_;
};

}  // namespace app
