// rackmoor: the game. The run itself is app::RunGame (tests call it too); main adds the SDL back end.
#include "app/run.h"
#include "host/backend.h"
#include "host/sdl/sdl_backend.h"

int main(int argc, char** argv) {
  app::RunHooks hooks;
  hooks.MakeBackend = [](const app::Options& options, bool screenshot) -> std::unique_ptr<host::Backend> {
    host::sdl::SdlOptions so;
    if (screenshot) so.ScreenshotFile = options.Screenshot;
    return host::sdl::MakeSdlBackend(so);
  };
  return app::RunGame(argc, argv, hooks);
}
