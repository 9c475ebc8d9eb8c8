// The whole run of the rackmoor executable, callable from tests: parse the options, set up the
// log, the stores and a back end, register the scenes and run the main loop. main() is only this
// with the SDL back end; a test passes a headless back end and drives time and input itself, so
// it starts the game exactly the way a player does.
#pragma once
#include <functional>
#include <memory>

#include "app/args.h"

namespace host {
class Backend;
class Engine;
}  // namespace host

namespace app {

struct RunHooks {
  // The back end for a windowed run (screenshot false) or a --screenshot run (true); null: none
  // available (a windowed run then goes on headless, a screenshot fails).
  std::function<std::unique_ptr<host::Backend>(const Options& options, bool screenshot)> MakeBackend;
  // Runs the main loop and returns the exit code; unset: Engine::Run.
  std::function<int(host::Engine& engine)> Drive;
};

// The exit code: 0 on a normal end, 2 for a usage error, 1 when the run could not start.
int RunGame(int argc, const char* const* argv, const RunHooks& hooks);

}  // namespace app
