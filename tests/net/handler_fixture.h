// Shared set-up of the handler tests: server payloads built field by field, the stores in memory,
// a captured log, the sent requests, and stand-ins for every screen the handlers may call, each
// recording its calls into one list in call order.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/credentials.h"
#include "host/log.h"
#include "host/settings.h"
#include "model/app_links.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/common_bytes.h"
#include "net/packet_handler.h"
#include "support/fake_links.h"

namespace handlertest {

using Bytes = std::vector<std::uint8_t>;

// A server message, built in its field order.
class Msg {
 public:
  // The id is stored apart from the bytes and is used only by Packet, so Msg(0) also serves as a
  // plain encoder for an expected payload.
  explicit Msg(int id) : id_(id) {}
  // The appenders return the object itself, so a chain of calls reads in the order of the fields
  // on the wire.
  Msg& I(std::int32_t v) {
    const auto b = CCommon::IntToBytes(v);
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  Msg& D(double v) {
    const auto b = CCommon::DoubleToBytes(v);
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // Keeps the low 8 bits: 200 is stored as 200, while 256 would become 0.
  Msg& B(int v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  // Fixed width: the bytes as given (UTF-8 or anything else), zero padded, cut to the width.
  Msg& S(const std::string& s, std::size_t width) {
    // A text as long as the width fills the field and leaves no terminating zero; an empty text
    // gives a field of zeros.
    Bytes b(width, 0);
    std::copy_n(s.begin(), std::min(s.size(), width), b.begin());
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  Msg& Raw(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  std::size_t Size() const { return bytes_.size(); }
  const Bytes& Data() const { return bytes_; }
  // Adds the 8 header bytes to the length. If SetReceived refuses the message, the test is marked
  // as failed but goes on with the packet as it is.
  CPacket Packet() const {
    CPacket p;
    EXPECT_TRUE(p.SetReceived(static_cast<std::int32_t>(bytes_.size() + 8), id_, bytes_));
    return p;
  }

 private:
  int id_;
  Bytes bytes_;
};

// One list is shared by the fakes of a test, so a comparison with List also checks the order of
// calls across different screens.
struct Calls {
  std::vector<std::string> List;
  void Add(std::string s) { List.push_back(std::move(s)); }
  bool Has(const std::string& s) const { return std::find(List.begin(), List.end(), s) != List.end(); }
};

// Base of the fakes: it implements the screen interface Link and registers itself during
// construction, so handlers can reach a fake from the line that declares it. The registration is a
// member and ends with the fake, which lets a test limit a screen's life with a block. Calls is
// held by reference and must outlive the fake.
template <class Link>
struct Registered : Link {
  explicit Registered(Calls& c) : C(c) { registration.Register(this); }
  Calls& C;
  core::Registration<Link> registration;
};

// A call is recorded as screen, dot, method, then the arguments in parentheses, or no parentheses
// when there are none. Tests compare these texts exactly, so a change of format here breaks their
// expected lists.
struct FakeHome final : Registered<net::IHomeScreen> {
  using Registered::Registered;
  void UpdateProfileInfo() override { C.Add("home.UpdateProfileInfo"); }
  void UpdateHotGame() override { C.Add("home.UpdateHotGame"); }
  void ShowPopupMatch() override { C.Add("home.ShowPopupMatch"); }
  void ShowPopupGoldOut() override { C.Add("home.ShowPopupGoldOut"); }
  void ShowPopupInvitation(int AccountId, const std::string& RealName, int TableId, const std::string& CountryCode,
                           int FbAccount, const std::string& FbId) override {
    // Arguments are joined by commas in parameter order without escaping, for example
    // "home.ShowPopupInvitation(5005,Dora,77,IT,1,fbD)".
    C.Add("home.ShowPopupInvitation(" + std::to_string(AccountId) + "," + RealName + "," + std::to_string(TableId) +
          "," + CountryCode + "," + std::to_string(FbAccount) + "," + FbId + ")");
  }
  void ShowPopupUserInfo(int Type) override { C.Add("home.ShowPopupUserInfo(" + std::to_string(Type) + ")"); }
  void ShowProfileInfo(int Type) override { C.Add("home.ShowProfileInfo(" + std::to_string(Type) + ")"); }
  void ShowPopupFriends(int Type) override { C.Add("home.ShowPopupFriends(" + std::to_string(Type) + ")"); }
  void ShowPopupRanking(int Type, int Location) override {
    C.Add("home.ShowPopupRanking(" + std::to_string(Type) + "," + std::to_string(Location) + ")");
  }
  void ShowPopupShop(int Type) override { C.Add("home.ShowPopupShop(" + std::to_string(Type) + ")"); }
  void ShowPopupBonus(const std::string& Content) override { C.Add("home.ShowPopupBonus(" + Content + ")"); }
  void ShowPopupQuest() override { C.Add("home.ShowPopupQuest"); }
  void ClosePopupQuest() override { C.Add("home.ClosePopupQuest"); }
  void ShowPopupMail() override { C.Add("home.ShowPopupMail"); }
  void ShowNotifyQuest(int Count) override { C.Add("home.ShowNotifyQuest(" + std::to_string(Count) + ")"); }
  void HideNotifyQuest() override { C.Add("home.HideNotifyQuest"); }
  void ShowNotifyMail(int Count) override { C.Add("home.ShowNotifyMail(" + std::to_string(Count) + ")"); }
  void HideNotifyMail() override { C.Add("home.HideNotifyMail"); }
};

struct FakeGame final : Registered<net::IGameScreen> {
  using Registered::Registered;
  void ShowPopupUserInfo(int Type) override { C.Add("game.ShowPopupUserInfo(" + std::to_string(Type) + ")"); }
  void ShowPopupShop(int Type) override { C.Add("game.ShowPopupShop(" + std::to_string(Type) + ")"); }
  void UpdateTable() override { C.Add("game.UpdateTable"); }
};

struct FakeCues final : Registered<net::IPopupCues> {
  using Registered::Registered;
  // The two overloads leave different texts, "cues.UpdateInfo(0)" and "cues.UpdateInfo", so a test
  // can tell which one a handler chose.
  void UpdateInfo(int Type) override { C.Add("cues.UpdateInfo(" + std::to_string(Type) + ")"); }
  void UpdateInfo() override { C.Add("cues.UpdateInfo"); }
  void UpdateGold() override { C.Add("cues.UpdateGold"); }
};

struct FakeProfile final : Registered<net::IPopupProfile> {
  using Registered::Registered;
  void UpdateHistory() override { C.Add("profile.UpdateHistory"); }
  void UpdateInfo() override { C.Add("profile.UpdateInfo"); }
};

struct FakeUserInfo final : Registered<net::IPopupUserInfo> {
  using Registered::Registered;
  void UpdateInfo(int Type) override { C.Add("userinfo.UpdateInfo(" + std::to_string(Type) + ")"); }
};

struct FakeCoinFree final : Registered<net::IPopupCoinFree> {
  using Registered::Registered;
  // The cast drops the fraction and keeps the text short: 3600 is recorded as "3600", where
  // std::to_string of a double would give "3600.000000".
  void UpdateTime(double Time) override { C.Add("coinfree.UpdateTime(" + std::to_string(static_cast<int>(Time)) + ")"); }
};

struct FakeMail final : Registered<net::IPopupMail> {
  using Registered::Registered;
  void ShowPopupMessage(const std::string& Txt) override { C.Add("mail.ShowPopupMessage(" + Txt + ")"); }
};

struct FakeCueTable final : Registered<net::IPopupCueTable> {
  using Registered::Registered;
  void UpdateInfo() override { C.Add("cuetable.UpdateInfo"); }
};

struct FakePanels final : Registered<net::IPlayerPanels> {
  using Registered::Registered;
  void ShowChat(int Position, const std::string& Text) override {
    C.Add("panels.ShowChat(" + std::to_string(Position) + "," + Text + ")");
  }
  void ShowEmo(int Position, int EmoId) override {
    C.Add("panels.ShowEmo(" + std::to_string(Position) + "," + std::to_string(EmoId) + ")");
  }
};

// Takes the same chat arguments as FakePanels; the prefix "result" or "panels" shows where a chat
// line was sent.
struct FakeResult final : Registered<net::IPopupResult> {
  using Registered::Registered;
  void ShowChat(int Position, const std::string& Text) override {
    C.Add("result.ShowChat(" + std::to_string(Position) + "," + Text + ")");
  }
};

struct FakeCueControl final : Registered<net::ICueControl> {
  using Registered::Registered;
  void UpdateCue(int ClientId, const CCueInfo& Cue) override {
    // Only the client id and the cue's name are recorded, so a wrong level in Cue would not show
    // up in the list.
    C.Add("cue.UpdateCue(" + std::to_string(ClientId) + "," + Cue.Name + ")");
  }
};

struct FakeSceneLoader final : Registered<model::ISceneLoader> {
  using Registered::Registered;
  void LoadScene(const std::string& Name) override { C.Add("scene.LoadScene(" + Name + ")"); }
  void LoadSceneHome() override { C.Add("scene.LoadSceneHome"); }
};

struct FakePlatform final : Registered<net::INetPlatform> {
  using Registered::Registered;
  void LogEvent(const std::string& Name, int Value) override {
    C.Add("platform.LogEvent(" + Name + "," + std::to_string(Value) + ")");
  }
  void ShowRate() override { C.Add("platform.ShowRate"); }
  void ShowInterAds(bool Show) override { C.Add(std::string("platform.ShowInterAds(") + (Show ? "1" : "0") + ")"); }
  // Gives a fixed answer and records nothing, so a handler that asks does not change the expected
  // list.
  bool IsFbInitialized() override { return false; }
  void ConnectFB() override { C.Add("platform.ConnectFB"); }
};

// Holds its own copy of the payload, so it stays valid after the packet passed to the send sink is
// gone.
struct SentRequest {
  int Id;
  Bytes Payload;
};

// The handler, the globals and the lobby are shared by the whole process, so the fixture resets
// the state around each test. Screens are not created here: a test declares the fakes it wants
// alive and passes them C.
class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
    host::InstallSettings(std::make_unique<host::SettingsStore>());
    host::InstallCredentials(host::MakeMemoryCredentialStore());
    host::SetLogToStderr(false);
    // The sink captures this and locks the mutex that LogHas also takes, so a line logged from
    // another thread cannot collide with a search.
    host::SetLogSink([this](std::string_view l) {
      std::lock_guard<std::mutex> lock(logMutex_);
      LogLines.emplace_back(l);
    });
    // Requests end up in Sent instead of on a connection, as id and payload without the 8 header
    // bytes.
    H().SetSendSink([this](const CPacket& p) {
      Sent.push_back({p.Id, Bytes(p.PacketBuffer.begin(), p.PacketBuffer.begin() + p.BufferLength)});
    });
  }
  // Both sinks point into this fixture, while the handler and the log live on, so the sinks must
  // be removed before the fixture is destroyed.
  void TearDown() override {
    H().SetSendSink(nullptr);
    host::SetLogSink({});
    host::SetLogToStderr(true);
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
  }
  static CPacketHandler& H() { return CPacketHandler::Instance(); }
  // Builds a fresh packet on each call, so the same Msg can be received again from its start.
  // Tests that need the read position afterwards call OnReceive themselves.
  void Receive(const Msg& m) {
    CPacket p = m.Packet();
    H().OnReceive(p);
    // Holds for short messages too: a handler that asks for more fields than were sent must not
    // move past the buffer.
    EXPECT_LE(p.Pos, CCommon::MAX_BUFFER_LENGTH);
  }
  // Looks for a substring in what was logged since SetUp, so a match may come from an earlier
  // message of the same test.
  bool LogHas(const std::string& s) {
    std::lock_guard<std::mutex> lock(logMutex_);
    for (const auto& l : LogLines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }

  Calls C;
  // Dialogs are recorded here and not in C, so the order between a dialog and a screen call is not
  // checked.
  testsupport::FakePopups Popups;
  std::vector<SentRequest> Sent;
  std::vector<std::string> LogLines;

 private:
  std::mutex logMutex_;
};

}  // namespace handlertest
