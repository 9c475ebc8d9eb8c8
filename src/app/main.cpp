// rackmoor: the game. Parses the options, sets up the log, the stores and a back end, registers
// the scenes and runs the main loop.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "app/args.h"
#include "app/game_assets.h"
#include "app/start_scene.h"
#include "host/host.h"
#include "host/sdl/sdl_backend.h"

namespace {
extern "C" void OnSignal(int) { app::RequestQuit(); }
}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  app::ArgParser parser;
  app::AddStandardOptions(parser, options);
  switch (parser.Parse(argc, argv)) {
    case app::ArgParser::Result::Help:
      std::fputs(parser.Usage().c_str(), stdout);
      return 0;
    case app::ArgParser::Result::Error:
      std::fprintf(stderr, "rackmoor: %s\n%s", parser.Error().c_str(), parser.Usage().c_str());
      return 2;
    case app::ArgParser::Result::Ok:
      break;
  }

  host::OpenLogFile();
  options.DataDir = app::ResolveDataDir(options);
  host::SetTraceUi(options.TraceUi);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  auto settingsFile = host::DefaultSettingsFile();
  if (settingsFile.empty()) host::Log("Settings: no config directory; settings last for this run only");
  host::InstallSettings(std::make_unique<host::SettingsStore>(settingsFile));
  // A screenshot never signs in: no need to look for the Secret Service.
  host::InstallCredentials(options.Screenshot.empty() ? host::MakeDefaultCredentialStore()
                                                      : host::MakeMemoryCredentialStore());

  if (!options.ReplayFile.empty()) {
    std::string error;
    if (!app::LoadReplayOption(options, error)) {
      std::fprintf(stderr, "rackmoor: %s\n", error.c_str());
      return 2;
    }
  }

  std::unique_ptr<host::Backend> backend;
  if (!options.Screenshot.empty()) {
    host::sdl::SdlOptions so;
    so.ScreenshotFile = options.Screenshot;
    backend = host::sdl::MakeSdlBackend(so);
    if (!backend) {
      host::Log("Screenshot: SDL is not available; no screenshot written");
      return 1;
    }
  } else if (!options.Headless) {
    backend = host::sdl::MakeSdlBackend({});
    // The back end has already said why (one log line); the game goes on without a window.
  }

  host::Engine engine({}, std::move(backend));
  engine.SetAssets(app::MakeGameAssets());
  app::RegisterScenes(engine, options);
  if (!engine.Start(app::kStartScene)) return 1;
  int rc = engine.Run();
  host::Log("Quit");
  return rc;
}
