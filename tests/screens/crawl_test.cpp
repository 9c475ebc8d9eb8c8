// The UI crawl: the real game (start-up, sign-in, home) against an in-process game server with seeded
// data, on the headless host. From the home screen it presses every visible button once, in a fixed
// order, waits for each answer, and checks that nothing is dead (each press changes the UI trace,
// the drawn screen or sends a request), that every popup it opens can be closed again, and that the
// screens it leaves for come back home.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/start_scene.h"
#include "host/host.h"
#include "model/app_links.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/packet.h"
#include "net/packet_handler.h"
#include "net/socket.h"
#include "online/net_link.h"
#include "popups/popup_controller.h"
#include "popups/popup_manager.h"
#include "server/server.h"
#include "support/temp_env.h"

namespace {

namespace srv = rackmoor::server;
using Clock = std::chrono::steady_clock;

class CrawlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.Made());
    if (const char* old = std::getenv("XDG_STATE_HOME")) oldState = old;
    ::setenv("XDG_STATE_HOME", (tmp.Path() / "state").c_str(), 1);
    host::SetLogToStderr(false);
    host::SetTraceUi(true);
    host::SetLogSink([this](std::string_view l) {
      std::lock_guard<std::mutex> lock(mutex);
      if (l.find(" UI ") != std::string_view::npos || l.rfind("UI ", 0) == 0) ++traceLines;
      log.emplace_back(l);
    });
    host::InstallSettings(std::make_unique<host::SettingsStore>(tmp.Path() / "settings.json"));
    host::InstallCredentials(host::MakeFileCredentialStore(tmp.Path() / "credentials.json"));
    host::Settings().SetInt("TutorialCompeleted", 1);
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
    CSocket::Instance().Close();

    srv::ServerOptions o;
    o.ListenPort = 0;
    o.Store.Url = "sqlite:" + (tmp.Path() / "store.db").string();
    o.Store.FullSync = false;
    server = std::make_unique<srv::Server>(o);
    server->Start();

    CPacketHandler::Instance().SetSendSink([this](const CPacket& p) {
      ++sent;
      CSocket::Instance().Send(p);
    });
    engine = std::make_unique<host::Engine>();
    app::Options options;
    options.ServerHost = "127.0.0.1";
    options.ServerPort = server->Port();
    app::RegisterScenes(*engine, options);
    ASSERT_TRUE(engine->Start(app::kStartScene));
  }
  void TearDown() override {
    CPacketHandler::Instance().SetSendSink(nullptr);
    CSocket::Instance().Close();
    engine.reset();
    online::RemoveNetLink();
    if (server) {
      server->Stop();
      server->Wait();
    }
    CGlobal::ResetToDefaults();
    host::SetLogSink({});
    host::SetTraceUi(false);
    host::SetLogToStderr(true);
    host::InstallSettings(std::make_unique<host::SettingsStore>());
    host::InstallCredentials(host::MakeMemoryCredentialStore());
    if (oldState) ::setenv("XDG_STATE_HOME", oldState->c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
  }

  void Frame() { engine->Frame(1.0f / 60); }
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::milliseconds(6000)) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      if (done()) return true;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  std::string Scene() const { return engine->ActiveScene() ? engine->ActiveScene()->Name() : ""; }
  bool Waiting() const { return PopupManager::Instance && PopupManager::Instance->PopupWaiting->Active; }
  // Lets the answer arrive: the waiting popup goes, then a few quiet frames for the tweens.
  void Settle() {
    RunUntil([&] { return !Waiting(); });
    for (int i = 0; i < 40; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // What is drawn: every active object with its label text, in drawing order.
  std::string Signature() const {
    std::string s;
    for (host::Object* o : engine->DrawList()) {
      s += o->Path();
      const host::Vec3 w = o->WorldPosition();
      s += "@" + std::to_string(static_cast<int>(w.x)) + "," + std::to_string(static_cast<int>(w.y));
      if (const host::Label* l = o->GetLabel()) s += "=" + l->Text;
      s += ";";
    }
    return s;
  }

  // The popups open now (of this scene and the manager), topmost last.
  std::vector<popups::PopupController*> OpenPopups() const {
    std::vector<popups::PopupController*> v;
    std::function<void(host::Object&)> walk = [&](host::Object& o) {
      for (auto& c : o.Components())
        if (auto* p = dynamic_cast<popups::PopupController*>(c.get()); p && p->IsOpenForBack()) v.push_back(p);
      for (std::size_t i = 0; i < o.ChildCount(); ++i) walk(o.Child(i));
    };
    if (engine->ActiveScene()) walk(engine->ActiveScene()->Canvas());
    walk(engine->PersistentCanvas());
    std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->OpenSerial() < b->OpenSerial(); });
    return v;
  }

  // The buttons a player can press under root now: active, with a handler, and topmost where they are.
  std::vector<std::string> PressableButtons(host::Object& root) const {
    std::vector<std::string> v;
    std::function<void(host::Object&)> walk = [&](host::Object& o) {
      if (!o.ActiveInHierarchy()) return;
      if (const host::Button* b = o.GetButton(); b && b->OnClick && b->Interactable &&
                                                 engine->HitTest(engine->ScreenPositionOf(o)) == &o)
        v.push_back(o.Path());
      for (std::size_t i = 0; i < o.ChildCount(); ++i) walk(o.Child(i));
    };
    walk(root);
    // What a panel holds before the tabs that switch it away.
    auto levels = [](const std::string& p) { return std::count(p.begin(), p.end(), '/'); };
    std::stable_sort(v.begin(), v.end(), [&](const std::string& a, const std::string& b) { return levels(a) > levels(b); });
    // Buttons that take the crawl elsewhere (close, home, a player's card opening their profile)
    // come after the rest of their screen.
    std::stable_partition(v.begin(), v.end(), [](const std::string& p) {
      return !p.ends_with("/ButtonClose") && !p.ends_with("/ButtonHome") && !p.ends_with("/PlayerInfo");
    });
    return v;
  }

  // Presses one button and reports what changed.
  void Press(const std::string& path) {
    host::Object* o = engine->FindObject(path);
    if (!o || !o->ActiveInHierarchy()) return;  // an earlier press rebuilt or hid it
    const std::string scene = Scene(), before = Signature();
    const int sentBefore = sent;
    int traceBefore;
    {
      std::lock_guard<std::mutex> lock(mutex);
      traceBefore = traceLines;
    }
    const auto popupsBefore = OpenPopups();
    engine->InputClick(engine->ScreenPositionOf(*o));
    Frame();
    Settle();
    ++presses;
    if (std::getenv("RACKMOOR_CRAWL_VERBOSE")) std::fprintf(stderr, "pressed %s\n", path.c_str());
    int traceAfter;
    {
      std::lock_guard<std::mutex> lock(mutex);
      traceAfter = traceLines;
    }
    const bool changed = sent != sentBefore || traceAfter != traceBefore || Scene() != scene || Signature() != before;
    EXPECT_TRUE(changed) << "dead button: " << path;
    if (Scene() != scene) {
      left.insert(path);
      // The map is a screen of its own: crawl it too (its home button brings the crawl back).
      if (Scene() == "Map" && !visited.count("Map")) {
        visited.insert("Map");
        if (host::Object* map = engine->FindObject("Canvas/Map")) Crawl(*map);
      }
      ReturnHome();
      return;
    }
    // Crawl what the press opened, then close it again.
    for (popups::PopupController* p : OpenPopups()) {
      if (std::find(popupsBefore.begin(), popupsBefore.end(), p) != popupsBefore.end()) continue;
      const std::string name = p->GetObject().Path();
      if (depth < 3 && !visited.count(name)) {
        visited.insert(name);
        ++depth;
        Crawl(p->GetObject());
        --depth;
      }
      CloseIfOpen(name);
    }
  }

  void CloseIfOpen(const std::string& path) {
    host::Object* o = engine->FindObject(path);
    if (!o) return;
    auto* p = o->GetComponent<popups::PopupController>();
    if (!p || !p->IsOpenForBack()) return;
    engine->InputKey(host::Key::Back);
    Frame();
    Settle();
    EXPECT_FALSE(p->IsOpenForBack()) << "popup does not close: " << path;
    if (p->IsOpenForBack()) p->Hide();
  }

  void ReturnHome() {
    if (Scene() == "Home") return;
    if (model::ISceneLoader::Instance) model::ISceneLoader::Instance->LoadScene("Home");
    ASSERT_TRUE(RunUntil([&] { return Scene() == "Home"; })) << "no way back home";
    Settle();
  }

  // Presses the first visible button not pressed yet, again and again: a press may reveal buttons
  // (a tab, a menu) or hide them, so the list is taken anew each time.
  void Crawl(host::Object& root) {
    const std::string rootPath = root.Path();
    for (int guard = 0; guard < 400; ++guard) {
      // A screen that went away (closed, or a scene change) ends this level.
      host::Object* still = engine->FindObject(rootPath);
      if (!still || !still->ActiveInHierarchy()) return;
      std::string next;
      for (const std::string& path : PressableButtons(*still))
        if (!pressed.count(path) && !Skipped(path)) {
          next = path;
          break;
        }
      if (next.empty()) return;
      pressed.insert(next);
      Press(next);
    }
    ADD_FAILURE() << "the crawl of " << rootPath << " does not end";
  }

  // Matchmaking has its own test with the match server; here its request would only wait.
  static bool Skipped(const std::string& path) {
    return path.ends_with("/ButtonOnline") || path.ends_with("/ButtonDo");
  }

  // Seeds other players, a match history, follows and mail for the signed-in account.
  void Seed() {
    const srv::AccountId me = CLobby::Instance().Me.AccountId;
    std::mutex m;
    bool done = false;
    server->Core().Db.Submit(
        [me](srv::StoreTx& tx) {
          const char* names[] = {"Kenji", "Ana Beatriz Fonseca da Silva de Albuquerque Neto",
                                 "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D", "Zo\xC3\xAB"};
          int k = 0;
          for (const char* n : names) {
            srv::NewAccount a;
            a.UserName = "seed_" + std::to_string(k);
            a.RealName = n;
            a.Gold = 1000;
            auto id = tx.CreateAccount(a);
            if (!id) continue;
            tx.Follow(me, *id);
            srv::HistoryRecord h;
            h.GameId = "g" + std::to_string(k);
            h.WinType = k % 2;
            h.OpponentId = *id;
            h.OpponentName = n;
            h.Time = "2026-12-2" + std::to_string(k);
            h.Elo = 1000 + 10 * k;
            h.EloAdd = k % 2 ? 12 : -9;
            tx.AddHistory(me, h);
            ++k;
          }
          tx.AddMail(me, std::string(200, 'M'), std::string(900, 'b'), "today");
        },
        [&](bool) {
          std::lock_guard<std::mutex> lock(m);
          done = true;
        });
    ASSERT_TRUE(RunUntil([&] {
      std::lock_guard<std::mutex> lock(m);
      return done;
    }));
  }

  std::optional<std::string> oldState;
  testsupport::TempDir tmp{"rackmoor-crawl"};
  std::unique_ptr<srv::Server> server;
  std::unique_ptr<host::Engine> engine;
  std::mutex mutex;
  std::vector<std::string> log;
  int traceLines = 0;
  int sent = 0;
  int presses = 0;
  int depth = 0;
  std::set<std::string> pressed, visited, left;
};

TEST_F(CrawlTest, EveryButtonOfEveryScreenDoesSomethingAndEveryPopupCloses) {
  ASSERT_TRUE(RunUntil([&] { return Scene() == "Home" && CLobby::Instance().Me.AccountId != 0; },
                       std::chrono::milliseconds(10000)));
  Settle();
  Seed();
  // The ranking needs a social account; the crawl's user has one for the client.
  CLobby::Instance().Me.FbAccount = 1;
  host::Object* home = engine->FindObject("Canvas/Home");
  ASSERT_NE(home, nullptr);
  Crawl(*home);
  EXPECT_GT(presses, 40);
  EXPECT_TRUE(left.count("Canvas/Home/HomeMenu/ButtonArcade")) << "the map was not reached";
  EXPECT_TRUE(pressed.count("Canvas/Map/ButtonSetting"));
  for (const char* p : {"Canvas/Home/Popups/PopupRanking/ButtonLife", "Canvas/Home/Popups/PopupProfile/ButtonHistory",
                        "Canvas/Home/Popups/PopupInviteFriend/ButtonFind"})
    EXPECT_TRUE(pressed.count(p)) << p;
  EXPECT_EQ(Scene(), "Home");
  // Nothing is left open.
  for (popups::PopupController* p : OpenPopups()) ADD_FAILURE() << "still open: " << p->GetObject().Path();
  std::lock_guard<std::mutex> lock(mutex);
  for (const std::string& l : log) EXPECT_EQ(l.find("UI popup PopupReconnect"), std::string::npos) << l;
}

}  // namespace
