// Spectators of a table. A spectator is a client id in Viewers: SendAll reaches it, SeatOf never
// finds it, so every message it sends is refused by OnMessage like any stranger's.
#include <algorithm>

#include "referee/match.h"
#include "wire/protocol.h"

namespace referee {

namespace CCommon = rackmoor::wire;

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
  host_.Send(Viewer.ClientId, WriteClientJoin(Viewer, -1, false, true));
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
