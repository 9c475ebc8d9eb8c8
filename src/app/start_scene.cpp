/*
 * Turns the command-line options into a runnable set of scenes and builds the first one.
 * RegisterScenes prepares the chosen mode, publishes the adapters that let the screens reach sound
 * and platform services, and registers the scene builders. When the start scene is built, either
 * Bootstrap loads the prepared scene or SplashController takes over and signs in. Replay and drill
 * files are checked by their own loaders, which leave the result with the match code; a replay has
 * to be loaded before RegisterScenes, because the mode is settled there.
 */
#include "app/start_scene.h"

#include <csignal>
#include <memory>
#include <string>

#include "app/bars.h"
#include "app/scene_loader.h"
#include "app/server_config.h"
#include "app/sound_manager.h"
#include "app/splash_controller.h"
#include "host/host.h"
#include "match/drill.h"
#include "physics/pool.h"
#include "physics/table_layout.h"
#include "match/game_scene.h"
#include "match/player_options.h"
#include "match/replay.h"
#include "model/global.h"
#include "app/autoplay.h"
#include "app/watcher.h"
#include "online/net_link.h"
#include "online/pool_game.h"
#include "platform/plugin_controller.h"
#include "popups/popup_manager.h"
#include "screens/home_screen.h"
#include "screens/map_screen.h"
#include "screens/screen_links.h"

namespace app {

namespace {

// A volatile sig_atomic_t can be written from a signal handler, so the handler only sets this flag
// and Bootstrap::Update does the actual quitting in a normal frame.
volatile std::sig_atomic_t g_quit = 0;

constexpr const char* kOfflinePlayerName = "Player One";

// The name is taken by value: the coroutine outlives the call that starts it, and a reference
// could dangle after the first co_await.
host::Routine LoadFirstScene(std::string scene) {
  auto op = host::LoadSceneAsync(scene);
  op->AllowSceneActivation = false;
  while (!op->IsDone()) {
    if (op->Progress() >= 0.9f) op->AllowSceneActivation = true;
    co_await host::NextFrame();
  }
}

// Runs each time the start scene is entered, not just at launch. The process-wide components added
// here sort out duplicates in their own Awake, where a later copy destroys its object.
void BuildStart(host::Scene& s, const Options& options, const std::string& firstScene) {
  const bool signIn = SignsIn(options);
  s.World().AddChild("SoundManager").AddComponent<SoundManager>();
  auto& splash = s.Canvas().AddChild("Splash");
  // An empty scene name tells Bootstrap to load nothing, which leaves the next scene to the
  // start-up controller.
  splash.AddComponent<Bootstrap>(options.QuitAfter, signIn ? std::string() : firstScene);
  auto& label = s.Canvas().AddChild("Loading");
  label.AddLabel("Loading...").FontSize = 28;
  // The global popups exist in every run: the match screens open them too.
  PopupManager::Create(s.Canvas());
  // So do the platform services (ads after an online exit, analytics, the store).
  if (auto providers = platform::MakeProviders(options.Providers))
    platform::PluginController::Create(s.World(), std::move(*providers));
  if (!signIn) return;
  if (options.Autoplay) s.World().AddChild("AutoPlayer").AddComponent<AutoPlayer>();
  if (options.Watch) s.World().AddChild("Watcher").AddComponent<Watcher>();
  // The sign-in: the scene loader and the start-up controller live for the process.
  BarLoadingController& bar = BarLoadingController::Create(s.Canvas());
  // The loader and the controller share one object on purpose: SceneLoader does not ask to survive
  // scene loads itself, it stays because SplashController::Awake marks their common object.
  auto& startup = s.Canvas().AddChild("SplashController");
  startup.AddComponent<SceneLoader>();
  auto& controller = startup.AddComponent<SplashController>();
  // On a second entry the new controller is a duplicate, so the bar, the net link and the server
  // address are left as they were. On the first, the address has to be set before the controller's
  // first fixed step opens the connection.
  if (controller.IsPrimary()) {
    controller.SetBarLoading(&bar);
    online::InstallNetLink();
    ConfigureServer(options);
  }
}

// The sound manager's stored settings, for the settings popups.
class SoundSettingsLink final : public screens::ISoundSettings {
 public:
  float MusicVolume() override { return SoundManager::Instance ? SoundManager::Instance->MusicVolume : 0; }
  float SoundVolume() override { return SoundManager::Instance ? SoundManager::Instance->SoundVolume : 0; }
  int VibrateVolume() override { return SoundManager::Instance ? SoundManager::Instance->VibrateVolume : 0; }
  void SetVolumeMusic(float v) override {
    if (SoundManager::Instance) SoundManager::Instance->SetVolumeMusic(v);
  }
  void SetVolumeSound(float v) override {
    if (SoundManager::Instance) SoundManager::Instance->SetVolumeSound(v);
  }
  void SetVibrate(int v) override {
    if (SoundManager::Instance) SoundManager::Instance->SetVibrate(v);
  }
  void Vibrate() override {
    if (SoundManager::Instance) SoundManager::Instance->Vibrate();
  }
};

// Declared before its registration, so at exit, when statics are destroyed in reverse order, the
// adapter outlives the link that points to it. The platform pair below follows the same order.
SoundSettingsLink g_soundSettings;
core::Registration<screens::ISoundSettings> g_soundSettingsLink;

// The platform services, for the screens' social, video, store and page buttons.
class PlatformActionsLink final : public screens::IPlatformActions {
 public:
  void ConnectFB() override { Call([](platform::PluginController& p) { p.ConnectFB(); }); }
  void DisconnectFB() override { Call([](platform::PluginController& p) { p.DisconnectFB(); }); }
  bool XemVideo() override {
    platform::PluginController* p = platform::PluginController::Instance;
    if (!p) return false;
    const auto& set = p->Providers();
    // Either provider is enough: with no VideoAds but a loaded MobileAds video, ready is true. The
    // result says whether a video was requested, not whether it was watched.
    const bool ready = (set.VideoAds && set.VideoAds->IsReady(platform::PluginController::kRewardedPlacement)) ||
                       (set.MobileAds && set.MobileAds->IsRewardedLoaded());
    if (ready) p->XemVideo();
    return ready;
  }
  bool Purchase(int Pack) override {
    platform::PluginController* p = platform::PluginController::Instance;
    // Each test guards the next from a null pointer. True means the purchase was handed on, not
    // that it succeeded.
    if (!p || !p->Providers().Store || !p->Providers().Store->IsInitialized()) return false;
    p->Purchase(Pack);
    return true;
  }
  bool InviteFBFriends() override {
    platform::PluginController* p = platform::PluginController::Instance;
    if (!p || !p->Providers().Social || !p->Providers().Social->IsAvailable()) return false;
    p->InviteFBFriends();
    return true;
  }
  void Fanpage() override { Call([](platform::PluginController& p) { p.Fanpage(); }); }
  void Privacy() override { Call([](platform::PluginController& p) { p.PrivacyPolicy(); }); }
  void RegisterPushUser(int AccountId) override {
    Call([AccountId](platform::PluginController& p) { p.RegisterPushUser(AccountId); });
  }
  void HideBanner() override { Call([](platform::PluginController& p) { p.HideBannerAds(); }); }

 private:
  // Runs the action on the current controller, or drops it silently when none exists; used where
  // the caller expects no answer.
  template <class F>
  static void Call(F f) {
    if (platform::PluginController::Instance) f(*platform::PluginController::Instance);
  }
};

PlatformActionsLink g_platformActions;
core::Registration<screens::IPlatformActions> g_platformActionsLink;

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
  // The Instance test keeps a duplicate from starting a second load, should Start still reach it
  // after Awake asked for its destruction.
  if (Instance == this && !firstScene_.empty()) host::StartRoutine(this, LoadFirstScene(firstScene_));
}

void Bootstrap::Update(float) {
  // A quitAfter_ of 0 or less sets no limit; with 5, the first frame at which Now() is 5 or more
  // ends the run.
  if (g_quit || (quitAfter_ > 0 && host::Time::Now() >= quitAfter_)) host::QuitApplication(0);
}

// Returns the scene to open first and sets the global state that scene will read, so it must run
// before the scene is built. An empty mode gives Home, which is used by screenshot runs and
// ignored by runs that sign in.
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
  if (options.Mode == "replay") {
    // True only if LoadReplayOption has already stored a recording; otherwise the run falls back
    // to Home and PoolMode is left alone.
    if (match::HasPendingReplay()) {
      CGlobal::PoolMode = EPoolMode::Replay;
      CGlobal::GameLogic.reset();
      return "Game";
    }
    host::Log("Mode replay needs a recording: give --replay FILE; starting at Home");
    return "Home";
  }
  host::Log("Mode " + options.Mode + " cannot be started from the command line yet; starting at Home");
  return "Home";
}

bool LoadReplayOption(const Options& options, std::string& error) {
  match::ReplayLoad load = match::LoadReplayFile(options.ReplayFile);
  if (!load.Ok) {
    error = load.Error;
    host::Log("Replay: " + error);
    return false;
  }
  // The message reads load before the next statement moves it away; swapping the two would log a
  // moved-from frame.
  host::Log("Replay: " + options.ReplayFile + (load.IsFrame ? ": a frame of " + std::to_string(load.Frame.Shots.size()) + " shots" : ": one shot"));
  match::SetPendingReplay(std::move(load));
  return true;
}

bool LoadDrillOption(const Options& options, std::string& error) {
  const std::string layoutPath =
      options.DataDir.empty() ? DefaultTableLayoutPath(RACKMOOR_DATA_DIR) : options.DataDir + "/table_layout.txt";
  const TableLayoutResult layout = LoadTableLayout(layoutPath);
  if (!layout.Ok) {
    error = layout.Error;
    return false;
  }
  // A throwaway table, set up in training mode and started so that the drill can be checked
  // against it. Only the file's path is passed on below, not this table or the parsed drill.
  CPool table(layout.Layout);
  table.PoolMode = EPoolMode::Training;
  table.Start();
  const match::DrillLoad load = match::LoadDrillFile(options.DrillFile, table);
  if (!load.Ok) {
    error = load.Error;
    host::Log("Drill: " + error);
    return false;
  }
  match::SetStartDrill(options.DrillFile);
  return true;
}

void RegisterScenes(host::Engine& engine, const Options& options) {
  // The game keeps its finished frames for the match history's replays.
  match::SetFrameSaving(true);
  match::InstallReplayLink();
  match::SetBotLevelForRun(options.BotLevel);
  if (options.BotLevel != 0) host::Log("Opponent level " + std::to_string(match::BotLevel()) + " for this run");
  // Evaluated once here, not on every entry to the start scene. The builder captures copies of the
  // options and the name, since it runs after this function has returned.
  std::string firstScene = PrepareMode(options);
  engine.RegisterScene(kStartScene, {{}, [options, firstScene](host::Scene& s) { BuildStart(s, options, firstScene); }});
  // Process-wide adapters over the sound manager and the platform facade (each engine re-registers
  // the same ones).
  g_soundSettingsLink.Register(&g_soundSettings);
  g_platformActionsLink.Register(&g_platformActions);
  engine.RegisterScene("Home", {{"SfxButton"}, screens::BuildHome});
  match::GameSceneOptions game;
  // The same path LoadDrillOption builds, so a drill is checked on the layout the game will use.
  if (!options.DataDir.empty()) game.TableLayoutPath = options.DataDir + "/table_layout.txt";
  match::RegisterGameScene(engine, game);
  engine.RegisterScene("Map", {{}, screens::BuildMap});
}

}  // namespace app
