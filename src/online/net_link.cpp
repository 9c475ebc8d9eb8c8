/*
 * Applies decoded seat, stage and cue messages to the match in CGlobal::GameLogic and hands raw
 * match packets to its OnReceive. Each call looks the match up afresh, and without one it changes
 * nothing. StartMatch puts a new match in place, and SeatJoin then fills its chairs one player at
 * a time. The own player is recognised by the lobby's client id.
 */
#include "online/net_link.h"

#include "model/global.h"
#include "model/lobby.h"
#include "net/net_links.h"
#include "net/packet.h"
#include "online/pool_game.h"

namespace online {

namespace {

int OwnId() { return CLobby::Instance().Me.ClientId; }

class CMatchNetLink final : public net::IMatchLink {
 public:
  bool Receive(CPacket& Packet) override {
    CGameLogic* logic = CGlobal::GameLogic.get();
    if (logic == nullptr) return false;
    // Keep the logic alive while it handles the message, even if a handler replaces it.
    const std::shared_ptr<CGameLogic> keep = CGlobal::GameLogic;
    logic->OnReceive(Packet);
    return true;
  }

  std::optional<int> OwnClientId() override {
    const CGameLogic* logic = CGlobal::GameLogic.get();
    if (logic == nullptr || logic->Me == nullptr) return std::nullopt;
    return logic->Me->ClientId;
  }

  bool StartMatch(const net::CJoinGameInfo& Info) override {
    std::shared_ptr<CGameLogic> logic = CPoolGame::CreateLogic(Info.AppId);
    // Assigned before the null check, so an AppId that CreateLogic does not know also ends the
    // previous match and leaves none.
    CGlobal::GameLogic = logic;
    if (!logic) return false;
    logic->Create(Info.AppId, Info.GameMode, Info.GoldBet);
    // Create sets GameId to -1 and GameStage to 0, so the server's values have to be written after
    // it.
    logic->GameId = Info.TableId;
    logic->GameStage = Info.GameStage;
    logic->IsLock = 0;
    return true;
  }

  void SeatJoin(const net::CSeatJoinInfo& s) override {
    CGameLogic* logic = CGlobal::GameLogic.get();
    if (logic == nullptr) return;
    const bool own = s.ClientId == OwnId();
    // Must come before the return below: a watcher takes no chair, yet the match still has to know
    // that the own client is watching.
    if (own) logic->IsViewer = s.Viewer == 1;
    if (s.Viewer != 0) return;
    // A player already seated on another chair moves: one client never holds two seats.
    if (CGameClient* old = logic->GetGameClientById(s.ClientId); old != nullptr && old->Chair != s.Chair) {
      // The freed record stays in the list, so these pointers would go on naming the old chair. Me
      // and Owner are set again further down if the message calls for it; Turn stays null until
      // the next turn change.
      if (logic->Me == old) logic->Me = nullptr;
      if (logic->Owner == old) logic->Owner = nullptr;
      if (logic->Turn == old) logic->Turn = nullptr;
      logic->RemoveGameClient(s.ClientId);
    }
    // When the same player joins the same chair again, the record is kept: the fields below are
    // refreshed, while Score and GameTime survive.
    const int chair = logic->AddGameClient(s.Chair);
    if (chair < 0) return;  // a chair outside the table
    CGameClient& c = logic->GameClientList[static_cast<std::size_t>(chair)];
    c.ClientId = s.ClientId;
    c.AccountId = s.AccountId;
    c.Chair = chair;
    c.IsBanker = s.Banker == 1;
    c.Exp = s.Exp;
    c.Gold = s.Gold;
    c.GoldAdd = 0;
    c.UserName = s.UserName;
    c.AvatarId = s.AvatarId;
    c.RealName = s.RealName;
    c.Avatar = s.Avatar;
    c.Sex = s.Sex;
    c.Level = s.Level;
    c.TitleId = s.TitleId;
    c.ExpNext = s.ExpNext;
    c.ExpPrev = s.ExpPrev;
    c.CountryCode = s.CountryCode;
    c.FbAccount = s.FbAccount;
    c.Title = s.Title;
    c.Elo = s.Elo;
    c.FbId = s.FbId;
    c.IsChickenBet = false;
    c.IsWantBanker = false;
    if (s.Owner == 1) logic->Owner = &c;
    if (own) logic->Me = &c;
  }

  ELeft SeatLeft(int ClientId) override {
    CGameLogic* logic = CGlobal::GameLogic.get();
    if (logic == nullptr) return ELeft::NoMatch;
    const bool own = ClientId == OwnId();
    // Checked before the lookup, since a watcher normally has no seat and would otherwise be
    // reported as Unknown.
    if (logic->IsViewer && own) return ELeft::OwnViewer;
    CGameClient* seat = logic->GetGameClientById(ClientId);
    if (seat == nullptr) return ELeft::Unknown;
    // The own seat is only reported here; it is not freed and Me stays set.
    if (own || seat == logic->Me) return ELeft::Own;
    if (logic->Owner == seat) logic->Owner = nullptr;
    if (logic->Turn == seat) logic->Turn = nullptr;
    logic->RemoveGameClient(ClientId);
    return ELeft::Other;
  }

  bool SetGameStage(int GameStage, int TimeStage) override {
    CGameLogic* logic = CGlobal::GameLogic.get();
    if (logic == nullptr) return false;
    logic->SetGameStage(GameStage, TimeStage);
    return true;
  }

  std::optional<int> SeatPosition(int ClientId) override {
    CGameLogic* logic = CGlobal::GameLogic.get();
    if (logic == nullptr) return std::nullopt;
    const CGameClient* seat = logic->GetGameClientById(ClientId);
    if (seat == nullptr) return std::nullopt;
    return logic->GetSeatByChair(seat->Chair);
  }

  bool SetPlayerCue(int ClientId, const CCueInfo& Cue) override {
    CPoolGame* game = CPoolGame::Current();
    if (game == nullptr) return false;
    // With two chairs, the next seat in use after Me is the opponent. If Me is null, both branches
    // give null and the call returns false.
    CGameClient* seat = ClientId == OwnId() ? game->Me : game->GetNextClient(game->Me);
    // Finds nobody until StartGame has filled PoolClientList, so a cue that arrives earlier is not
    // stored.
    CPoolClient* player = game->FindPoolClient(seat);
    if (player == nullptr) return false;
    player->CueInfo = Cue;
    return true;
  }
};

// Declared before g_registration and therefore destroyed after it, so the registered address
// outlives the registration.
CMatchNetLink g_link;
core::Registration<net::IMatchLink> g_registration;

}  // namespace

void InstallNetLink() { g_registration.Register(&g_link); }

void RemoveNetLink() { g_registration.Reset(); }

}  // namespace online
