// Arbitrary packets for every id through the dispatcher with the real handlers, with and without a
// match logic (the real 8-ball logic behind the online link) and with and without the screens
// alive. Whatever the handlers do with them (read, store, answer with a request), nothing may read
// or write outside a buffer, loop unboundedly, send a malformed frame or leave the model
// inconsistent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/credentials.h"
#include "host/log.h"
#include "host/settings.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/net_links.h"
#include "net/packet_handler.h"
#include "net/protocol.h"
#include "online/game_logic.h"
#include "online/net_link.h"

namespace {

const std::vector<int>& Ids() {
  static const std::vector<int> ids = [] {
    std::vector<int> v = CPacketHandler::KnownIds();
    for (int id = 700; id <= 720; ++id) v.push_back(id);
    v.push_back(CCommon::MT_GAME_DATA);
    v.push_back(3);
    return v;
  }();
  return ids;
}

// Screens that accept every call and do nothing: the handlers' screen paths run.
struct Popups final : net::INetPopups {
  void ShowPopupOk(const std::string&, int, const std::string&) override {}
  void ShowPopupReconnect(const std::string&) override {}
  void HideAll() override {}
};
struct Home final : net::IHomeScreen {
  void UpdateProfileInfo() override {}
  void UpdateHotGame() override {}
  void ShowPopupMatch() override {}
  void ShowPopupGoldOut() override {}
  void ShowPopupInvitation(int, const std::string&, int, const std::string&, int, const std::string&) override {}
  void ShowPopupUserInfo(int) override {}
  void ShowProfileInfo(int) override {}
  void ShowPopupFriends(int) override {}
  void ShowPopupRanking(int, int) override {}
  void ShowPopupShop(int) override {}
  void ShowPopupBonus(const std::string&) override {}
  void ShowPopupQuest() override {}
  void ClosePopupQuest() override {}
  void ShowPopupMail() override {}
  void ShowNotifyQuest(int) override {}
  void HideNotifyQuest() override {}
  void ShowNotifyMail(int) override {}
  void HideNotifyMail() override {}
};
struct Game final : net::IGameScreen {
  void ShowPopupUserInfo(int) override {}
  void ShowPopupShop(int) override {}
  void UpdateTable() override {}
};
struct Panels final : net::IPlayerPanels {
  void ShowChat(int Position, const std::string&) override {
    if (Position < 0 || Position > 1) std::abort();  // a seat position is always on screen
  }
  void ShowEmo(int Position, int) override {
    if (Position < 0 || Position > 1) std::abort();
  }
};

Popups g_popups;
Home g_home;
Game g_game;
Panels g_panels;

void CheckModel() {
  const CLobby& l = CLobby::Instance();
  for (const auto& g : l.LobbyGameList)
    if (static_cast<int>(g.ClientList.size()) != g.CountClient || g.CountClient < 0 || g.CountClient > 255) std::abort();
  const std::size_t cap = CCommon::MAX_BUFFER_LENGTH;
  if (l.FriendList.size() > cap || l.RankingList.size() > cap || l.HistoryList.size() > cap ||
      l.ChannelList.size() > cap || l.QuestList.size() > cap || l.MailList.size() > cap || l.CueList.size() > cap ||
      l.TableList.size() > cap || l.LobbyGameList.size() > cap)
    std::abort();
  if (const CGameLogic* g = CGlobal::GameLogic.get()) {
    int inUse = 0;
    for (const auto& c : g->GameClientList) inUse += c.InUse ? 1 : 0;
    if (inUse != g->GameClientCount || g->GameClientCount > g->MaxClient) std::abort();
    if (g->Me != nullptr && g->ChairOf(g->Me) < 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host::SetLogToStderr(false);
  host::InstallSettings(std::make_unique<host::SettingsStore>());
  host::InstallCredentials(host::MakeMemoryCredentialStore());
  CPacketHandler::Instance().SetSendSink([](const CPacket& p) {
    // Builders called by handlers must produce frames that fit, or be refused loudly.
    if (!p.Overflow && !p.IsSendable()) std::abort();
  });
  static core::Registration<net::INetPopups> popups(&g_popups);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  CGlobal::ResetToDefaults();
  CLobby::Instance() = CLobby();
  CLobby::Instance().Me.ClientId = 7;
  const bool withMatch = fdp.ConsumeBool();
  const bool screens = fdp.ConsumeBool();
  if (withMatch) {
    online::InstallNetLink();
    net::CJoinGameInfo join;
    join.AppId = CCommon::APP_BIA;
    net::IMatchLink::Instance->StartMatch(join);
    net::CSeatJoinInfo own;
    own.ClientId = 7;
    own.Chair = fdp.ConsumeIntegralInRange<int>(0, 1);
    net::IMatchLink::Instance->SeatJoin(own);
  } else {
    online::RemoveNetLink();
  }
  static core::Registration<net::IHomeScreen> home;
  static core::Registration<net::IGameScreen> game;
  static core::Registration<net::IPlayerPanels> panels;
  home.Reset();
  game.Reset();
  panels.Reset();
  if (screens) home.Register(&g_home);
  if (screens && withMatch) game.Register(&g_game);
  if (screens) panels.Register(&g_panels);

  // A few packets per input, so that handlers see each other's effects (and repeats).
  const int packets = fdp.ConsumeIntegralInRange<int>(1, 4);
  for (int i = 0; i < packets && fdp.remaining_bytes() > 0; ++i) {
    const auto& ids = Ids();
    int id = ids[fdp.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)];
    if (fdp.ConsumeIntegralInRange<int>(0, 15) == 0) id = fdp.ConsumeIntegral<std::int32_t>();
    const std::size_t n = fdp.ConsumeIntegralInRange<std::size_t>(0, CCommon::MAX_PAYLOAD_LENGTH);
    const std::vector<std::uint8_t> payload = fdp.ConsumeBytes<std::uint8_t>(n);
    CPacket p;
    if (!p.SetReceived(static_cast<std::int32_t>(payload.size() + 8), id, payload)) std::abort();
    CPacketHandler::Instance().Dispatch(p);
    if (p.Pos < 0 || p.Pos > CCommon::MAX_BUFFER_LENGTH) std::abort();
    CheckModel();
  }
  return 0;
}
