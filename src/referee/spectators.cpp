// Spectators of a table. A spectator is a client id in Viewers: SendAll reaches it, SeatOf never
// finds it, so every message it sends is refused by OnMessage like any stranger's.
#include <algorithm>

#include "referee/match.h"
#include "wire/protocol.h"

namespace referee {

namespace CCommon = rackmoor::wire;

namespace {

constexpr int JOIN_NAME_LENGTH = CCommon::MAX_USERNAME_LENGTH;

// The spectator's own join: no chair, the spectator flag set, in the seat message's field order.
CPacket ViewerJoin(const CPlayerInfo& v) {
  CPacket p(CCommon::MT_GAME_CLIENT_JOIN);
  p.WriteInt(v.ClientId);
  p.WriteInt(static_cast<std::int32_t>(v.AccountId));
  p.WriteInt(-1);  // no chair
  p.WriteInt(0);   // not the owner
  p.WriteInt(1);   // a spectator
  p.WriteInt(0);
  p.WriteInt(v.Exp);
  p.WriteDouble(v.Gold);
  p.WriteStringUTF(v.UserName, JOIN_NAME_LENGTH);
  p.WriteInt(v.AvatarId);
  p.WriteStringUTF(v.RealName, JOIN_NAME_LENGTH);
  p.WriteString("", CCommon::MAX_URL_LENGTH);
  p.WriteInt(1);
  p.WriteInt(v.Level);
  p.WriteInt(0);
  p.WriteInt(0);
  p.WriteInt(0);
  p.WriteString(v.CountryCode, CCommon::MAX_VERSION_LENGTH);
  p.WriteInt(0);
  p.WriteString("", JOIN_NAME_LENGTH);
  p.WriteInt(v.Elo);
  p.WriteInt(0);
  p.WriteString("", JOIN_NAME_LENGTH);
  return p;
}

}  // namespace

const CPlayerInfo* CMatch::PlayerAt(int Chair) const {
  if (Chair < 0 || Chair > 1 || !seats_[Chair].InUse) return nullptr;
  return &seats_[Chair].Player;
}

bool CMatch::IsViewer(int ClientId) const {
  return std::find(Viewers.begin(), Viewers.end(), ClientId) != Viewers.end();
}

bool CMatch::Watch(const CPlayerInfo& Viewer, double) {
  if (HasClient(Viewer.ClientId) || IsViewer(Viewer.ClientId) || CountViewer() >= MAX_VIEWERS) return false;
  Viewers.push_back(Viewer.ClientId);
  host_.Send(Viewer.ClientId, JoinResult());
  for (int c = 0; c < 2; ++c)
    if (seats_[c].InUse) host_.Send(Viewer.ClientId, JoinPacket(c));
  host_.Send(Viewer.ClientId, ViewerJoin(Viewer));
  // Entering a running game: the whole table, the groups, the clocks and the player on turn.
  if (InGame()) host_.Send(Viewer.ClientId, matchwire::WriteGameData(GameData()));
  return true;
}

void CMatch::StopWatching(int ClientId) {
  if (!IsViewer(ClientId)) return;
  CPacket left(CCommon::MT_GAME_CLIENT_LEFT);
  left.WriteInt(ClientId);
  host_.Send(ClientId, left);
  std::erase(Viewers, ClientId);
}

}  // namespace referee
