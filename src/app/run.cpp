#include "app/run.h"

#include <sys/prctl.h>

#include "app/fast_headless.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "app/game_assets.h"
#include "app/start_scene.h"
#include "host/host.h"

namespace app {

namespace {
extern "C" void OnSignal(int) { RequestQuit(); }
}  // namespace

int RunGame(int argc, const char* const* argv, const RunHooks& hooks) {
  Options options;
  ArgParser parser;
  AddStandardOptions(parser, options);
  switch (parser.Parse(argc, argv)) {
    case ArgParser::Result::Help:
      std::fputs(parser.Usage().c_str(), stdout);
      return 0;
    case ArgParser::Result::Error:
      std::fprintf(stderr, "rackmoor: %s\n%s", parser.Error().c_str(), parser.Usage().c_str());
      return 2;
    case ArgParser::Result::Ok:
      break;
  }

  host::OpenLogFile();
  options.DataDir = ResolveDataDir(options);
  host::SetTraceUi(options.TraceUi);
  host::SetDebugToStderr(options.Verbose);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  auto settingsFile = host::DefaultSettingsFile();
  if (settingsFile.empty()) host::Log("Settings: no config directory; settings last for this run only");
  host::InstallSettings(std::make_unique<host::SettingsStore>(settingsFile));
  // A screenshot never signs in: no need to look for the Secret Service.
  host::InstallCredentials(options.Screenshot.empty() ? host::MakeDefaultCredentialStore()
                                                      : host::MakeMemoryCredentialStore());
  // From here on the process may hold the account's password: no core file carries it away and
  // other processes of the user cannot attach to read it.
  if (options.Screenshot.empty()) ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

  if (!options.ReplayFile.empty()) {
    std::string error;
    if (!LoadReplayOption(options, error)) {
      std::fprintf(stderr, "rackmoor: %s\n", error.c_str());
      return 2;
    }
  }
  if (!options.DrillFile.empty()) {
    std::string error;
    if (!LoadDrillOption(options, error)) {
      std::fprintf(stderr, "rackmoor: %s\n", error.c_str());
      return 2;
    }
  }

  std::unique_ptr<host::Backend> backend;
  if (!options.Screenshot.empty()) {
    if (hooks.MakeBackend) backend = hooks.MakeBackend(options, true);
    if (!backend) {
      host::Log("Screenshot: SDL is not available; no screenshot written");
      return 1;
    }
  } else if (options.Headless && options.Speed > 1) {
    backend = std::make_unique<FastHeadlessBackend>(options.Speed);
  } else if (!options.Headless && hooks.MakeBackend) {
    backend = hooks.MakeBackend(options, false);
    // The back end has already said why (one log line); the game goes on without a window.
  }

  host::Engine engine({}, std::move(backend));
  engine.SetAssets(MakeGameAssets());
  RegisterScenes(engine, options);
  if (!engine.Start(kStartScene)) return 1;
  int rc = hooks.Drive ? hooks.Drive(engine) : engine.Run();
  host::LogDebug("Quit");
  return rc;
}

}  // namespace app
