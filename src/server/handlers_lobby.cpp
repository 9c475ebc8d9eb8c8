// Lobby family: channels (bet rooms), the open tables of a channel, the featured tables, invitations
// and cancelling. The tables themselves belong to the match code, which provides the TableDirectory.
#include <algorithm>

#include "server/cluster.h"
#include "server/dispatch.h"
#include "server/families.h"
#include "server/log.h"
#include "server/services.h"
#include "server/session.h"
#include "server/wire_util.h"

namespace rackmoor::server {

namespace {

using namespace wire;

// Picks the order of the last three values of a player entry: Lobby writes FbAccount, FbId, Elo,
// and Featured writes Elo, FbAccount, FbId. The rest of a table entry is the same for both.
enum class PlayerLayout { Lobby, Featured };

// Player and viewer counts travel as one byte each, so they are capped at 255.
void WriteTables(CPacket& p, const std::vector<TableSummary>& Tables, PlayerLayout Layout) {
  p.WriteInt(static_cast<std::int32_t>(Tables.size()));
  for (const TableSummary& t : Tables) {
    // The capped number is used for the count byte and for the loop. With 300 players the byte
    // says 255 and 255 entries follow; looping over the full list would leave 45 entries that the
    // reader takes for the next table.
    const std::size_t players = std::min<std::size_t>(t.Players.size(), 255);
    p.WriteInt(t.TableId);
    // Clamped before the cast, because narrowing alone wraps: 256 would become 0. A negative value
    // is sent as 0.
    p.WriteByte(static_cast<std::uint8_t>(std::clamp(t.GameMode, 0, 255)));
    p.WriteByte(static_cast<std::uint8_t>(players));
    p.WriteByte(static_cast<std::uint8_t>(std::clamp(t.Viewers, 0, 255)));
    p.WriteInt(t.GoldBet);
    for (std::size_t i = 0; i < players; ++i) {
      const auto& c = t.Players[i];
      p.WriteInt(static_cast<std::int32_t>(c.Account));
      p.WriteInt(c.ClientId);
      p.WriteStringUTF(c.RealName, MAX_USERNAME_LENGTH);
      p.WriteInt(c.AvatarId);
      // Both branches write the same number of bytes, so a wrong layout does not show in the
      // packet's length, only as values in the wrong fields.
      if (Layout == PlayerLayout::Lobby) {
        p.WriteInt(c.FbAccount);
        p.WriteString(c.FbId, MAX_USERNAME_LENGTH);
        p.WriteInt(c.Elo);
      } else {
        p.WriteInt(c.Elo);
        p.WriteInt(c.FbAccount);
        p.WriteString(c.FbId, MAX_USERNAME_LENGTH);
      }
      p.WriteString(c.CountryCode, MAX_VERSION_LENGTH);
    }
  }
}

// Lists longer than a frame are cut to what fits: the first tables are the ones that matter.
template <class Build>
CPacket Fitted(std::vector<TableSummary> Tables, Build&& B) {
  // The packet is rebuilt in each round because the table count and the entries are already
  // written into it.
  for (;;) {
    CPacket p = B(Tables);
    if (p.IsSendable() || Tables.empty()) return p;
    // Halving drops tables from the end, for example 40, 20, 10. A single table becomes 0, and the
    // empty list is returned whatever its packet says, so the loop ends.
    Tables.resize(Tables.size() / 2);
  }
}

// Lists the configured channels and echoes the client's first int. Player numbers are summed from
// the open tables on each request, so this costs one OpenTables call per channel.
void ChannelInfo(Request& R) {
  const int app = R.Packet.ReadInt();
  CPacket p(MT_SUB_CHANNEL_INFO);
  p.WriteInt(app);
  const auto& channels = R.Core.Config.Channels;
  p.WriteInt(static_cast<std::int32_t>(channels.size()));
  for (const ChannelConfig& c : channels) {
    int players = 0;
    // Without a table directory the channels are still listed, with 0 players each.
    if (R.Core.Tables)
      for (const auto& t : R.Core.Tables->OpenTables(c.Id)) players += static_cast<int>(t.Players.size());
    p.WriteInt(c.Id);
    p.WriteInt(c.Type);
    p.WriteInt(players);
    p.WriteDouble(c.MinBet);
    p.WriteDouble(c.MaxBet);
    p.WriteDouble(c.MinToPlay);
    p.WriteInt(c.LevelUnlock);
    p.WriteStringUTF(c.Name, MAX_USERNAME_LENGTH);
  }
  R.From.Send(p);
}

void LobbyInfo(Request& R) {
  const int app = R.Packet.ReadInt();
  const int channel = R.Packet.ReadInt();
  std::vector<TableSummary> tables;
  // -1 needs no configured channel and is passed on to OpenTables as it stands. An unknown channel
  // leaves the list empty, and the send below is still reached.
  if (channel == -1 || R.Core.Config.FindChannel(channel)) {
    if (R.Core.Tables) tables = R.Core.Tables->OpenTables(channel);
  } else {
    R.From.Fault(ErrorKind::BadField, "lobby info for unknown channel " + std::to_string(channel));
  }
  // The builder may capture by reference because Fitted calls it before returning. The list is
  // moved away here and must not be read afterwards.
  R.From.Send(Fitted(std::move(tables), [&](const std::vector<TableSummary>& t) {
    CPacket p(MT_LOBBY_INFO);
    p.WriteInt(app);
    p.WriteInt(channel);
    WriteTables(p, t, PlayerLayout::Lobby);
    return p;
  }));
}

void HotGame(Request& R) {
  const int app = R.Packet.ReadInt();
  std::vector<TableSummary> tables;
  if (R.Core.Tables) tables = R.Core.Tables->FeaturedTables();
  // Logged before the move below empties the list; the number is the one before any cut to frame
  // size.
  LogDebug("featured tables: " + std::to_string(tables.size()) + " for account " + std::to_string(R.From.AccountOf()));
  R.From.Send(Fitted(std::move(tables), [&](const std::vector<TableSummary>& t) {
    CPacket p(MT_HOT_GAME);
    p.WriteInt(app);
    WriteTables(p, t, PlayerLayout::Featured);
    return p;
  }));
}

// Only echoes the message type; no table is touched here.
void CancelPlay(Request& R) { R.From.Send(CPacket(MT_CANCEL_PLAY)); }

void Invite(Request& R) {
  Session& s = R.From;
  const AccountId invited = R.Packet.ReadInt();
  if (invited == s.AccountOf() || invited <= 0) {
    s.Fault(ErrorKind::BadField, "invitation to oneself or to no one");
    return;
  }
  // The invited player may be connected here or to another node of the cluster.
  auto target = R.Core.Online.Find(invited);
  Cluster* nodes = R.Core.Nodes;
  // Past this check either target or nodes is set, and the delivery at the end relies on that. The
  // inviter gets no answer when the player is not online.
  if (!target && !(nodes && nodes->OnlineElsewhere(invited))) {
    LogDebug("invitation to " + std::to_string(invited) + ": not online");
    return;
  }
  const AccountId me = s.AccountOf();
  // Table and stake are fixed before the store is asked, so the invitation shows them as they were
  // at the request.
  const int table = R.Core.Tables ? R.Core.Tables->TableOf(me) : 0;
  double bet = 0;
  if (const ChannelConfig* c = R.Core.Config.Channels.empty() ? nullptr : &R.Core.Config.Channels.front()) bet = c->MinBet;
  s.Run<std::optional<AccountRecord>>(
      [me](StoreTx& tx) { return tx.AccountById(me); },
      [target, nodes, invited, table, bet](Session&, std::optional<std::optional<AccountRecord>> a) {
        // The outer optional is empty when the store work failed, the inner one when the account
        // is missing. Neither sends an invitation.
        if (!a || !*a) return;
        const AccountRecord& from = **a;
        CPacket p(MT_INVITE2);
        p.WriteInt(0);
        p.WriteInt(table);
        p.WriteDouble(bet);
        p.WriteInt(static_cast<std::int32_t>(from.Id));
        p.WriteString(from.UserName, MAX_USERNAME_LENGTH);
        p.WriteStringUTF(from.RealName, MAX_USERNAME_LENGTH);
        p.WriteString("", MAX_URL_LENGTH);
        p.WriteInt(from.AvatarId);
        p.WriteDouble(from.Gold);
        p.WriteInt(0);
        p.WriteInt(from.Elo);
        p.WriteString(from.CountryCode, MAX_VERSION_LENGTH);
        p.WriteInt(from.FbAccount);
        p.WriteString(from.FbId, MAX_PASSWORD_LENGTH);
        // Uses the session found before the store work, without a second lookup.
        if (target) target->Deliver(p);
        else nodes->DeliverTo(invited, p);
      });
}

}  // namespace

// For the first four entries the number equals the bytes the handler reads: one int is 4, two are
// 8, none is 0.
void RegisterLobbyHandlers(DispatchTable& T) {
  T.Add(MT_SUB_CHANNEL_INFO, {ChannelInfo, Access::SignedIn, 4, "MT_SUB_CHANNEL_INFO"});
  T.Add(MT_LOBBY_INFO, {LobbyInfo, Access::SignedIn, 8, "MT_LOBBY_INFO"});
  T.Add(MT_HOT_GAME, {HotGame, Access::SignedIn, 4, "MT_HOT_GAME"});
  T.Add(MT_CANCEL_PLAY, {CancelPlay, Access::SignedIn, 0, "MT_CANCEL_PLAY"});
  T.Add(MT_INVITE2, {Invite, Access::SignedIn, 8, "MT_INVITE2"});
}

}  // namespace rackmoor::server
