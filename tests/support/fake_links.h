// Stand-ins for the components above net (popup manager, platform services, match logic) that
// record what the dispatcher and the connection ask of them. Each registers itself while it lives.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/net_links.h"
#include "net/packet.h"

namespace testsupport {

// Log holds the three kinds of call in one sequence, so a test can check their order across kinds;
// Oks and Reconnects keep the texts of one kind each.
struct FakePopups final : net::INetPopups {
  core::Registration<net::INetPopups> registration{this};
  void ShowPopupOk(const std::string& Text, int Id, const std::string& Title) override {
    // Title "Net" with Text "Lost" is stored as "Net|Lost" here and as "ok:Net|Lost" in Log.
    Oks.push_back(Title + "|" + Text);
    LastOkId = Id;
    Log.push_back("ok:" + Title + "|" + Text);
  }
  void ShowPopupReconnect(const std::string& Text) override {
    Reconnects.push_back(Text);
    Log.push_back("reconnect:" + Text);
    // Runs after the call is recorded, so the callback already finds it in Reconnects and Log. The
    // test guards against an unset callback, since calling an empty std::function throws.
    if (OnReconnect) OnReconnect();
  }
  void HideAll() override {
    ++HideAlls;
    Log.push_back("hide");
  }
  std::vector<std::string> Oks, Reconnects, Log;
  std::function<void()> OnReconnect;
  int HideAlls = 0;
  int LastOkId = 0;
};

struct FakePlatform final : net::INetPlatform {
  core::Registration<net::INetPlatform> registration{this};
  void LogEvent(const std::string& Name, int Value) override { Events.push_back(Name + "=" + std::to_string(Value)); }
  void ShowRate() override { Calls.push_back("rate"); }
  void ShowInterAds(bool Show) override { Calls.push_back(Show ? "ads:1" : "ads:0"); }
  bool IsFbInitialized() override { return FbInitialized; }
  void ConnectFB() override { Calls.push_back("connectfb"); }
  std::vector<std::string> Events, Calls;
  bool FbInitialized = false;
};

// A match logic that only records the packets handed to it.
struct FakeMatch final : net::IMatchLink {
  core::Registration<net::IMatchLink> registration{this};
  // Stores no packet itself: a test that wants to see them sets OnPacket, whose result then
  // becomes the answer. With Present false the callback is skipped and the packet is refused.
  bool Receive(CPacket& Packet) override {
    if (!Present) return false;
    if (OnPacket) return OnPacket(Packet);
    return true;
  }
  std::optional<int> OwnClientId() override { return Present ? OwnId : std::nullopt; }
  bool StartMatch(const net::CJoinGameInfo&) override { return false; }
  void SeatJoin(const net::CSeatJoinInfo&) override {}
  ELeft SeatLeft(int) override { return ELeft::NoMatch; }
  bool SetGameStage(int, int) override { return false; }
  std::optional<int> SeatPosition(int) override { return std::nullopt; }
  bool SetPlayerCue(int, const CCueInfo&) override { return false; }

  bool Present = true;
  // Stays empty until a test sets it, so OwnClientId can return nullopt even while Present is
  // true.
  std::optional<int> OwnId;
  std::function<bool(CPacket&)> OnPacket;
};

}  // namespace testsupport
