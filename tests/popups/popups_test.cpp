// The popup manager on the headless host: the common open/close pattern, the OK, reconnect, quit,
// update and waiting popups, the waiting popup's time-out, and the manager as the dispatcher's link.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "host/host.h"
#include "model/app_links.h"
#include "net/packet_handler.h"
#include "net/socket.h"
#include "popups/coin_holder.h"
#include "popups/popup_manager.h"
#include "popups/splash_link.h"

namespace {

// Runs the real popup manager in a headless engine, with recorders in place of the sound player,
// the splash link and the packet sender. The fixture starts a scene that creates the manager; the
// tests then show popups directly, by a received packet or by a click, advance engine time and
// read back flags, texts, log lines and sent ids. The manager, the packet handler and the socket
// are reached through static instances, so state left in them can outlast a test. The last test
// uses the same engine for coins moving between holders.
struct FakeSound final : model::ISoundManager {
  core::Registration<model::ISoundManager> registration{this};
  void PlaySingle(ESfx Clip, double) override { Played.push_back(static_cast<int>(Clip)); }
  // The button sound is stored as -1 so that it shares one list with the clips, which are stored
  // by their enum number.
  void PlaySoundButton() override { Played.push_back(-1); }
  void PlayMusic(int) override {}
  void StopMusic() override {}
  void Vibrate() override {}
  std::vector<int> Played;
  int Count(ESfx c) const { return static_cast<int>(std::count(Played.begin(), Played.end(), static_cast<int>(c))); }
};

struct FakeSplash final : popups::ISplashLink {
  core::Registration<popups::ISplashLink> registration{this};
  void SetIsLogined(bool v) override { IsLogined = v; }
  void SetIsRestart(bool v) override { IsRestart = v; }
  // Both flags start at the opposite of what a restart request sets, so a test can tell that the
  // setters were called.
  bool IsLogined = true;
  bool IsRestart = false;
};

class PopupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetLogToStderr(false);
    host::SetTraceUi(true);
    host::SetLogSink([this](std::string_view l) {
      std::lock_guard<std::mutex> lock(mutex);
      // The view is copied into a string because its text need not outlive the call.
      lines.emplace_back(l);
    });
    engine.RegisterScene("Start", {{}, [](host::Scene& s) { PopupManager::Create(s.Canvas()); }});
    engine.RegisterScene("Home", {{}, [](host::Scene& s) { s.Canvas().AddChild("HomeThing"); }});
    ASSERT_TRUE(engine.Start("Start"));
    engine.Frame(1.0f / 60);
    ASSERT_NE(PopupManager::Instance, nullptr);
    CPacketHandler::Instance().SetSendSink([this](const CPacket& p) { sent.push_back(p.Id); });
  }
  void TearDown() override {
    // The sinks capture this fixture, so they are removed before it is destroyed; a later packet
    // or log line would otherwise call into a dead object.
    CPacketHandler::Instance().SetSendSink(nullptr);
    host::SetLogSink({});
    host::SetTraceUi(false);
    host::SetLogToStderr(true);
  }
  static PopupManager& M() { return *PopupManager::Instance; }
  bool Logged(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
  // Clicks by screen position and runs one frame so that the input is handled. A missing object
  // ends only this helper, since ASSERT_NE returns from the function it stands in; the calling
  // test goes on.
  void Click(const char* path) {
    host::Object* o = engine.FindObject(path);
    ASSERT_NE(o, nullptr) << path;
    engine.InputClick(engine.ScreenPositionOf(*o));
    engine.Frame(1.0f / 60);
  }

  FakeSound sound;
  FakeSplash splash;
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<int> sent;
  // Declared last and therefore destroyed first, so the fakes and lists above still exist while
  // the engine's objects are torn down.
  host::Engine engine;
};

TEST_F(PopupsTest, AllStartHiddenAndOkFollowsTheCommonPattern) {
  for (auto* p : std::vector<popups::PopupController*>{M().PopupOk, M().PopupUpdate, M().PopupReconnect,
                                                       M().PopupQuitGame, M().PopupWaiting})
    EXPECT_FALSE(p->IsShown());
  M().ShowPopupOk("You won 50", -1, "Gold");
  EXPECT_TRUE(M().PopupOk->IsShown());
  EXPECT_EQ(M().PopupOk->ContentText(), "You won 50");
  EXPECT_EQ(M().PopupOk->TitleText(), "Gold");
  EXPECT_EQ(sound.Count(ESfx::SfxPopup), 1);
  EXPECT_TRUE(Logged("UI popup PopupOk: Gold / You won 50"));
  engine.Advance(0.5f);
  EXPECT_EQ(M().PopupOk->AnimShowHide->State, 0);
  // A second OK replaces title and text, also with an empty title.
  M().ShowPopupOk("Second", -1, "");
  EXPECT_EQ(M().PopupOk->TitleText(), "");
  engine.Advance(0.5f);
  // The close button plays the closing tween and the sound; the object goes when the tween ends.
  Click("Canvas/PopupManager/PopupOk/ButtonClose");
  // Three sounds so far: the first opening, the second opening and this closing.
  EXPECT_EQ(sound.Count(ESfx::SfxPopup), 3);
  engine.Advance(0.5f);
  EXPECT_FALSE(M().PopupOk->IsShown());
}

TEST_F(PopupsTest, ReconnectClosesTheOtherGlobalPopupsButNotTheUpdate) {
  M().ShowPopupOk("x", -1, "t");
  M().ShowPopupQuitGame();
  M().ShowPopupWaiting();
  M().ShowPopupUpdate("A new version is out");
  M().ShowPopupReconnect("Cannot connect to server");
  // No time passes between the calls and these checks, so the others must be hidden at once, not
  // after a closing tween as with the close button.
  EXPECT_FALSE(M().PopupOk->IsShown());
  EXPECT_FALSE(M().PopupQuitGame->IsShown());
  EXPECT_FALSE(M().PopupWaiting->IsShown());
  EXPECT_FALSE(M().PopupWaiting->Active);
  EXPECT_TRUE(M().PopupUpdate->IsShown());
  EXPECT_TRUE(M().PopupReconnect->IsShown());
  EXPECT_EQ(M().PopupReconnect->ContentText(), "Cannot connect to server");
  EXPECT_TRUE(Logged("UI popup PopupReconnect: Cannot connect to server"));
}

TEST_F(PopupsTest, ReconnectButtonAsksForARestart) {
  M().ShowPopupReconnect("Connection was interrupted. Please try again");
  engine.Advance(0.4f);
  Click("Canvas/PopupManager/PopupReconnect/ButtonReconnect");
  EXPECT_FALSE(splash.IsLogined);
  EXPECT_TRUE(splash.IsRestart);
  // The waiting popup is already up while the reconnect popup is still closing, which takes until
  // the advance below.
  EXPECT_TRUE(M().PopupWaiting->Active);
  engine.Advance(0.5f);
  EXPECT_FALSE(M().PopupReconnect->IsShown());
}

TEST_F(PopupsTest, WaitingTimesOutAfterTenSecondsAndRestartsWhenShownAgain) {
  // The flag lives in the shared socket and may still be set from before; cleared here, it can
  // only be true at the end if the time-out set it.
  CSocket::Instance().ForceDisconnect = false;
  M().ShowPopupWaiting();
  EXPECT_FLOAT_EQ(M().PopupWaiting->Counter, 10);
  engine.Advance(6);
  // Six seconds at 50 degrees give about -300, so the limit of -250 leaves room for frame steps.
  const float angle = M().PopupWaiting->IconLoading->Rotation;
  EXPECT_LT(angle, -250);  // about -50 degrees per second, clockwise
  M().ShowPopupWaiting();  // shown again: a fresh 10 seconds
  // Now 15 seconds after the first showing but only 9 after the second, so a counter that was not
  // reset would have run out.
  engine.Advance(9);
  EXPECT_TRUE(M().PopupWaiting->Active);
  EXPECT_FALSE(M().PopupReconnect->IsShown());
  EXPECT_TRUE(splash.IsLogined);
  // Brings the second showing to 10.2 seconds, just past the limit.
  engine.Advance(1.2f);
  EXPECT_FALSE(M().PopupWaiting->Active);
  EXPECT_FALSE(M().PopupWaiting->IsShown());
  EXPECT_TRUE(CSocket::Instance().ForceDisconnect.load());  // the socket was closed
  EXPECT_FALSE(splash.IsLogined);                           // a fresh sign-in starts
  EXPECT_TRUE(M().PopupReconnect->IsShown());
  EXPECT_EQ(M().PopupReconnect->ContentText(), "Connection interrupted, please try again");
}

TEST_F(PopupsTest, AnAnswerThatHidesThePopupsStopsTheTimeOut) {
  M().ShowPopupWaiting();
  engine.Advance(5);
  CPacket hot(63);  // the featured tables hide all popups
  CPacketHandler::Instance().OnReceive(hot);
  // 13 seconds after the showing in all: had the packet not stopped the counter, it would have run
  // out at 10.
  engine.Advance(8);
  EXPECT_FALSE(M().PopupReconnect->IsShown());
  EXPECT_TRUE(splash.IsLogined);
}

TEST_F(PopupsTest, DispatcherShowsItsTextsThroughTheManager) {
  CPacket p(240);
  p.WriteInt(3);
  p.WriteDouble(100);
  // Rewinds the packet so that the handler reads from the first value written.
  p.Pos = 0;
  CPacketHandler::Instance().OnReceive(p);
  EXPECT_TRUE(M().PopupOk->IsShown());
  EXPECT_EQ(M().PopupOk->ContentText(), "Not enough chips to keep playing");
  EXPECT_EQ(M().PopupOk->TitleText(), "Gold");
}

TEST_F(PopupsTest, QuitAndUpdateButtons) {
  M().ShowPopupQuitGame();
  Click("Canvas/PopupManager/PopupQuitGame/ButtonYes");
  // Comparing the whole list also rules out a second packet or one with another id.
  EXPECT_EQ(sent, (std::vector<int>{103}));
  EXPECT_TRUE(M().PopupWaiting->Active);
  EXPECT_EQ(std::count(sound.Played.begin(), sound.Played.end(), -1), 1);  // the button sound
  // The waiting indicator blocks the screen; an answer hides it.
  M().HideAll();
  M().ShowPopupUpdate("Update");
  engine.Advance(0.5f);
  Click("Canvas/PopupManager/PopupUpdate/ButtonOk");
  ASSERT_NE(engine.Headless(), nullptr);
  // The headless host records the address instead of opening a browser.
  EXPECT_EQ(engine.Headless()->OpenedUrls,
            (std::vector<std::string>{"https://play.google.com/store/apps/details?id=game.pinwell.rackmoor"}));
  EXPECT_TRUE(M().PopupUpdate->IsShown());  // stays open
}

TEST_F(PopupsTest, OneManagerSurvivesSceneLoadsAndASecondDestroysItself) {
  PopupManager* first = PopupManager::Instance;
  engine.LoadScene("Home");
  engine.Frame(1.0f / 60);
  EXPECT_EQ(PopupManager::Instance, first);
  EXPECT_EQ(net::INetPopups::Instance, first);
  // Loading this scene again runs its builder a second time, which creates the second manager
  // while the first is alive.
  engine.LoadScene("Start");
  engine.Frame(1.0f / 60);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(PopupManager::Instance, first);
  // The dispatcher's link is checked as well as the manager's own instance: the second manager
  // must neither take it over nor clear it as it goes.
  EXPECT_EQ(net::INetPopups::Instance, first);
  M().ShowPopupOk("still here", -1, "");
  EXPECT_TRUE(first->PopupOk->IsShown());
}

// The coin transfer: twelve coins at a tenth of a second, each carrying the rounded-up share; the
// sender never shows less than nothing and the receiver ends on its exact figure, not 12 x 84.
TEST_F(PopupsTest, CoinsCarryTheStakeAcrossAndTheReceiverEndsOnItsExactFigure) {
  engine.RegisterScene("Coins", {{}, [](host::Scene& s) {
                                   popups::CoinHolder::Create(s.Canvas(), "From", -300, 0);
                                   popups::CoinHolder::Create(s.Canvas(), "To", 300, 0);
                                   popups::CoinHolder::Create(s.Canvas(), "Gone", 300, 200);
                                 }});
  engine.LoadScene("Coins");
  engine.Frame(1.0f / 60);
  auto* from = engine.FindObject("Canvas/From")->GetComponent<popups::CoinHolder>();
  auto* to = engine.FindObject("Canvas/To")->GetComponent<popups::CoinHolder>();
  ASSERT_TRUE(from && to);
  // The path runs between the holders' world positions and is registered before the transfer that
  // names it.
  host::RegisterPath(popups::CoinHolder::COIN_PATH_3, {from->GetObject().WorldPosition(), to->GetObject().WorldPosition()});
  to->SetMoney(0);
  // The receiver is told the exact total beforehand, because twelve rounded shares would add up to
  // 1008.
  to->SetReceiveBet(1000);
  from->PerformMovingCoins(1000, popups::CoinHolder::COIN_PATH_3, to, false);
  // 1000 / 12 is 83.33, rounded up to 84. Eleven shares take 924 and leave the sender 76, so a
  // full twelfth would bring it to -8.
  EXPECT_EQ(from->GoldBetStep, 84);
  EXPECT_EQ(from->NumCoin, 12);
  int lowest = from->GoldBet;
  // Three seconds cover 1.2 seconds of departures plus the flights. The sender is read after every
  // frame, so a figure that dips below zero only briefly is caught too.
  for (int i = 0; i < 60 * 3; ++i) {
    engine.Frame(1.0f / 60);
    lowest = std::min(lowest, from->GoldBet);
  }
  EXPECT_EQ(from->NumCoin, 0);
  EXPECT_EQ(lowest, 0) << "the sender runs down to nothing, never below";
  EXPECT_EQ(to->GoldBet, 1000);
  EXPECT_EQ(engine.FindObject("Canvas/To/CoinValue")->GetLabel()->Text, "1000");
  EXPECT_TRUE(engine.FindObject("Canvas/To/CoinHeap")->ActiveSelf()) << "the last coin shows the stack";
  EXPECT_FALSE(engine.FindObject("Canvas/From/CoinValue")->ActiveSelf());
  EXPECT_EQ(engine.FindObject("Canvas/From/EffectCoin"), nullptr) << "every coin went when it landed";

  // Coins whose receiver went meanwhile land nowhere and still go.
  auto* gone = engine.FindObject("Canvas/Gone")->GetComponent<popups::CoinHolder>();
  host::RegisterPath(popups::CoinHolder::COIN_PATH_4, {from->GetObject().WorldPosition(), gone->GetObject().WorldPosition()});
  from->PerformMovingCoins(500, popups::CoinHolder::COIN_PATH_4, gone, false);
  // At a tenth of a second per coin, only part of the twelve have left by now, so the receiver
  // goes with some coins under way and others still to start.
  engine.Advance(0.5f);
  // The gone pointer is not used after this; the checks below read only the sender and the other
  // receiver.
  gone->GetObject().Destroy();
  engine.Advance(2.5f);
  // The count must reach zero without a receiver too, so it cannot depend on a coin being
  // credited.
  EXPECT_EQ(from->NumCoin, 0);
  EXPECT_EQ(engine.FindObject("Canvas/From/EffectCoin"), nullptr);
  EXPECT_EQ(to->GoldBet, 1000) << "no coin strayed to another holder";
}

}  // namespace
