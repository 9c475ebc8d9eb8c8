#include "app/start_scene.h"

#include <csignal>
#include <memory>

#include "app/bars.h"
#include "app/scene_loader.h"
#include "app/server_config.h"
#include "app/sound_manager.h"
#include "app/splash_controller.h"
#include "host/host.h"
#include "match/game_scene.h"
#include "model/global.h"
#include "online/net_link.h"
#include "online/pool_game.h"
#include "platform/plugin_controller.h"
#include "popups/popup_manager.h"

namespace app {

namespace {

volatile std::sig_atomic_t g_quit = 0;

constexpr const char* kOfflinePlayerName = "Player One";

host::Routine LoadFirstScene(std::string scene) {
  auto op = host::LoadSceneAsync(scene);
  op->AllowSceneActivation = false;
  while (!op->IsDone()) {
    if (op->Progress() >= 0.9f) op->AllowSceneActivation = true;
    co_await host::NextFrame();
  }
}

void BuildStart(host::Scene& s, const Options& options, const std::string& firstScene) {
  const bool signIn = SignsIn(options);
  s.World().AddChild("SoundManager").AddComponent<SoundManager>();
  auto& splash = s.Canvas().AddChild("Splash");
  splash.AddComponent<Bootstrap>(options.QuitAfter, signIn ? std::string() : firstScene);
  auto& label = s.Canvas().AddChild("Loading");
  label.AddLabel("Loading...").FontSize = 28;
  // The global popups exist in every run: the match screens open them too.
  PopupManager::Create(s.Canvas());
  // So do the platform services (ads after an online exit, analytics, the store).
  if (auto providers = platform::MakeProviders(options.Providers))
    platform::PluginController::Create(s.World(), std::move(*providers));
  if (!signIn) return;
  // The sign-in: the scene loader and the start-up controller live for the process.
  BarLoadingController& bar = BarLoadingController::Create(s.Canvas());
  auto& startup = s.Canvas().AddChild("SplashController");
  startup.AddComponent<SceneLoader>();
  auto& controller = startup.AddComponent<SplashController>();
  if (controller.IsPrimary()) {
    controller.SetBarLoading(&bar);
    online::InstallNetLink();
    ConfigureServer(options);
  }
}

void BuildHome(host::Scene& s) {
  auto& bg = s.Canvas().AddChild("Background");
  auto& pic = bg.AddPicture();
  pic.Size = {1280, 720};
  pic.Tint = {0.06f, 0.32f, 0.2f, 1};

  auto& title = s.Canvas().AddChild("Title");
  title.Position = {0, 160, 0};
  auto& tl = title.AddLabel("Rackmoor");
  tl.FontSize = 96;
  tl.Tint = {1, 0.92f, 0.6f, 1};

  auto& status = s.Canvas().AddChild("Status");
  status.Position = {0, -150, 0};
  status.AddLabel("").FontSize = 26;

  auto& play = s.Canvas().AddChild("ButtonPlay");
  play.Position = {0, -40, 0};
  auto& bp = play.AddPicture();
  bp.Size = {320, 90};
  bp.Tint = {0.95f, 0.7f, 0.2f, 1};
  auto& caption = play.AddChild("Text");
  caption.AddLabel("Play").FontSize = 40;
  host::Object* statusObj = &status;
  play.AddButton([statusObj] {
    host::PlayClip("SfxButton", 0.5f);
    statusObj->GetLabel()->Text = "The table opens in the next version.";
    host::TracePopup("Notice", statusObj->GetLabel()->Text);
  });
}

}  // namespace

void RequestQuit() { g_quit = 1; }

void Bootstrap::Awake() {
  if (!TryRegisterInstance(this)) {
    GetObject().Destroy();  // the start scene entered again: the first one stays
    return;
  }
  host::DontDestroyOnLoad(GetObject());
}

void Bootstrap::Start() {
  if (Instance == this && !firstScene_.empty()) host::StartRoutine(this, LoadFirstScene(firstScene_));
}

void Bootstrap::Update(float) {
  if (g_quit || (quitAfter_ > 0 && host::Time::Now() >= quitAfter_)) host::QuitApplication(0);
}

std::string PrepareMode(const Options& options) {
  if (options.Mode.empty()) return "Home";
  // An explicit mode starts at once, whatever the first-run state.
  if (options.Mode == "training") {
    // Straight onto the table, practising alone.
    CGlobal::PoolMode = EPoolMode::Training;
    CPoolGame::CreateSingleGame(false);
    return "Game";
  }
  if (options.Mode == "single1" || options.Mode == "single2") {
    const bool bot = options.Mode == "single1";
    CGlobal::PoolMode = bot ? EPoolMode::Single1 : EPoolMode::Single2;
    CPoolGame::CreateSingleGame(bot);
    // Nobody signed in on a command-line start: the own seat still needs a name on its panel.
    if (CPoolGame* game = CPoolGame::Current(); game && game->Me && game->Me->RealName.empty())
      game->Me->RealName = kOfflinePlayerName;
    return "Game";
  }
  if (options.Mode == "tutorial") {
    // The tutorial plays without a match logic.
    CGlobal::PoolMode = EPoolMode::Tutorial;
    CGlobal::GameLogic.reset();
    return "Game";
  }
  host::Log("Mode " + options.Mode + " cannot be started from the command line yet; starting at Home");
  return "Home";
}

void RegisterScenes(host::Engine& engine, const Options& options) {
  std::string firstScene = PrepareMode(options);
  engine.RegisterScene(kStartScene, {{}, [options, firstScene](host::Scene& s) { BuildStart(s, options, firstScene); }});
  engine.RegisterScene("Home", {{"SfxButton"}, BuildHome});
  match::GameSceneOptions game;
  if (!options.DataDir.empty()) game.TableLayoutPath = options.DataDir + "/table_layout.txt";
  match::RegisterGameScene(engine, game);
  engine.RegisterScene("Map", {{}, [](host::Scene& s) {
                                 s.Canvas().AddChild("Placeholder").AddLabel("Map").FontSize = 48;
                               }});
}

}  // namespace app
