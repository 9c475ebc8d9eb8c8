// Match family: asking for a match (by stake, by table, by invitation) and every message of a
// table (ready, quit, chat, emotes, the strike, the shot report, the aim mirrors). The tables live
// in the MatchService; these handlers only hand the requests over.
#include "server/dispatch.h"
#include "server/families.h"
#include "server/match_service.h"
#include "server/services.h"
#include "server/session.h"
#include "wire/protocol.h"

namespace rackmoor::server {

namespace {

using namespace wire;
using namespace wire::pool;

void AutoJoin(Request& R) {
  if (R.Core.Matches == nullptr) return;
  R.Packet.Pos = 0;
  if (R.Packet.ReadInt() != 9) {
    R.From.Fault(ErrorKind::BadField, "automatic join for a game kind other than pool");
    return;
  }
  R.Core.Matches->AutoJoin(R.From);
}

void JoinTable(Request& R) {
  if (R.Core.Matches == nullptr) return;
  R.Packet.Pos = 0;
  const int table = R.Packet.ReadInt();
  if (table <= 0) {
    R.From.Fault(ErrorKind::BadField, "join of table " + std::to_string(table));
    return;
  }
  R.Core.Matches->JoinTable(R.From, table);
}

// At a table, every message goes to it; the table checks who may send what.
void TableMessage(Request& R) {
  if (R.Core.Matches == nullptr) return;
  R.Packet.Pos = 0;
  R.Core.Matches->Message(R.From, R.Packet);
}

}  // namespace

void RegisterMatchHandlers(DispatchTable& T) {
  T.Add(MT_REQUEST_AUTO_JOIN_GAME, {AutoJoin, Access::SignedIn, 4, "MT_REQUEST_AUTO_JOIN_GAME"});
  T.Add(MT_JOIN_GAME, {JoinTable, Access::SignedIn, 4, "MT_JOIN_GAME"});
  T.Add(MT_JOIN_GAME2, {JoinTable, Access::SignedIn, 4, "MT_JOIN_GAME2"});
  T.Add(MT_READY, {TableMessage, Access::SignedIn, 0, "MT_READY"});
  T.Add(MT_QUIT_GAME, {TableMessage, Access::SignedIn, 0, "MT_QUIT_GAME"});
  T.Add(MT_GAME_CHAT, {TableMessage, Access::SignedIn, 4, "MT_GAME_CHAT"});
  T.Add(MT_GAME_EMOTION, {TableMessage, Access::SignedIn, 4, "MT_GAME_EMOTION"});
  T.Add(MT_BIA_PUSH, {TableMessage, Access::SignedIn, 32, "MT_BIA_PUSH"});
  T.Add(MT_BIA_PUSH_END, {TableMessage, Access::SignedIn, 4, "MT_BIA_PUSH_END"});
  T.Add(MT_BIA_UPDATE_CUE, {TableMessage, Access::SignedIn, 8, "MT_BIA_UPDATE_CUE"});
  T.Add(MT_BIA_UPDATE_SPIN, {TableMessage, Access::SignedIn, 16, "MT_BIA_UPDATE_SPIN"});
  T.Add(MT_BIA_UPDATE_FORCE, {TableMessage, Access::SignedIn, 8, "MT_BIA_UPDATE_FORCE"});
  T.Add(MT_BIA_UPDATE_BALL0, {TableMessage, Access::SignedIn, 20, "MT_BIA_UPDATE_BALL0"});
}

}  // namespace rackmoor::server
