// Profile family: own statistics, another user's profile, following (one-sided, capped), user
// search, rankings, match history and the social friends lookup. Profiles, rankings and histories are
// public; a history's detail is only given to a player of that match.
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

// Most users in a search answer. The store is asked for one more, since the searcher may be among
// the hits.
constexpr int kSearchLimit = 30;
// Most rows in a ranking. The ranking by country reads four times as many, 200, before it filters.
constexpr int kTopLimit = 50;
constexpr int kHistoryLimit = 30;
// Most social ids taken from one request; those after the first 500 are not read.
constexpr int kSocialLookupLimit = 500;

// What one store unit gathers for the two profile answers. Cue stays empty when the account's
// CueId is not in the configuration.
struct Profile {
  AccountRecord Account;
  std::optional<CueConfig> Cue;
  int Followers = 0;
};

// Wins, losses, matches, Elo; the cue; this period and the last one; followers. Periods are not kept
// apart yet: this period repeats the lifetime figures and the last one is empty.
void WriteStatistics(CPacket& p, const Profile& P) {
  // Shared by the own statistics and by another user's profile, so a change of order or width here
  // changes both messages.
  const AccountRecord& a = P.Account;
  p.WriteInt(a.Win);
  p.WriteInt(a.Lost);
  p.WriteInt(a.Total);
  p.WriteInt(a.Elo);
  // Without a cue a default CueConfig is written, so the six cue fields are present in either case
  // and the fields after them keep their positions.
  const CueConfig cue = P.Cue.value_or(CueConfig{});
  p.WriteInt(cue.Id);
  p.WriteString(cue.Name, MAX_PASSWORD_LENGTH);
  p.WriteInt(cue.Force);
  p.WriteInt(cue.Aim);
  p.WriteInt(cue.Spin);
  p.WriteInt(cue.Time);
  p.WriteInt(a.Win);
  p.WriteInt(a.Lost);
  p.WriteInt(a.Total);
  p.WriteInt(a.Elo);
  // The last period has the same four ints as the other blocks: zeros for won, lost and total,
  // then the current Elo rather than 0.
  for (int i = 0; i < 3; ++i) p.WriteInt(0);
  p.WriteInt(a.Elo);
  p.WriteInt(P.Followers);
}

// Runs inside the caller's transaction, so account and follower count come from the same unit.
// Returns nullopt only when the account does not exist; an unknown cue is no failure.
std::optional<Profile> LoadProfile(StoreTx& Tx, const GameConfig& Config, AccountId Id) {
  auto a = Tx.AccountById(Id);
  if (!a) return std::nullopt;
  Profile p;
  // The cue is copied, so the Profile holds no pointer into the configuration.
  if (const CueConfig* c = Config.FindCue(a->CueId)) p.Cue = *c;
  p.Followers = Tx.FollowerCount(Id);
  // Moved last, because the lines above still read the account through a.
  p.Account = std::move(*a);
  return p;
}

void UserDetailInfo(Request& R) {
  const int app = R.Packet.ReadInt();
  const AccountId id = R.From.AccountOf();
  // The store work keeps this pointer instead of a copy of the configuration, so the configuration
  // must outlive the work.
  const GameConfig* cfg = &R.Core.Config;
  R.From.Run<std::optional<Profile>>([id, cfg](StoreTx& tx) { return LoadProfile(tx, *cfg, id); },
                                     [app](Session& S, std::optional<std::optional<Profile>> p) {
                                       // A failed unit or a missing account sends nothing, so the
                                       // client gets no statistics message.
                                       if (!p || !*p) return;
                                       CPacket out(MT_USER_DETAIL_INFO);
                                       out.WriteInt(app);
                                       WriteStatistics(out, **p);
                                       S.Send(out);
                                     });
}

void UserInfo(Request& R) {
  const AccountId other = R.Packet.ReadInt();
  // Ids of 0 and below are refused before the store is asked.
  if (other <= 0) {
    R.From.Fault(ErrorKind::BadField, "user info for account " + std::to_string(other));
    return;
  }
  const GameConfig* cfg = &R.Core.Config;
  R.From.Run<std::optional<Profile>>([other, cfg](StoreTx& tx) { return LoadProfile(tx, *cfg, other); },
                                     [other](Session& S, std::optional<std::optional<Profile>> p) {
                                       // A failed unit and an account that does not exist end
                                       // alike: a fault and no MT_USER_INFO.
                                       if (!p || !*p) {
                                         S.Fault(ErrorKind::BadField, "user info for unknown account " + std::to_string(other));
                                         return;
                                       }
                                       const AccountRecord& a = (*p)->Account;
                                       CPacket out(MT_USER_INFO);
                                       out.WriteInt(static_cast<std::int32_t>(a.Id));
                                       out.WriteString(a.UserName, MAX_USERNAME_LENGTH);
                                       out.WriteStringUTF(a.RealName, MAX_USERNAME_LENGTH);
                                       out.WriteInt(a.AvatarId);
                                       out.WriteInt(a.FbAccount);
                                       out.WriteString(a.FbId, MAX_PASSWORD_LENGTH);
                                       out.WriteString(a.CountryCode, MAX_VERSION_LENGTH);
                                       out.WriteDouble(a.Gold);
                                       out.WriteInt(0);
                                       // The statistics block is appended to the account fields in
                                       // the same packet, so it has to stay last.
                                       WriteStatistics(out, **p);
                                       S.Send(out);
                                     });
}

// Decides only how an offline user is marked: -1 in the friend list, 0 in search results. An
// online user is 1 in both.
enum class Presence { FriendList, Search };

// Builds the friend list and the search result, which share one entry layout and differ in message
// id and offline mark. An empty vector gives a valid message with count 0.
CPacket UserList(int Id, const std::vector<AccountRecord>& Users, Presence Mode, const SessionRegistry& Online) {
  CPacket p(Id);
  p.WriteInt(static_cast<std::int32_t>(Users.size()));
  for (const AccountRecord& a : Users) {
    // Asked while the packet is built, so the mark shows presence at answer time, not at request
    // time.
    const bool online = Online.IsOnline(a.Id);
    p.WriteInt(online ? 1 : (Mode == Presence::FriendList ? -1 : 0));
    p.WriteInt(static_cast<std::int32_t>(a.Id));
    p.WriteString(a.UserName, MAX_USERNAME_LENGTH);
    p.WriteStringUTF(a.RealName, MAX_USERNAME_LENGTH);
    // No URL is sent, but the field is still written so that the ones after it keep their
    // positions.
    p.WriteString("", MAX_URL_LENGTH);
    p.WriteInt(a.AvatarId);
    p.WriteDouble(a.Gold);
    p.WriteInt(0);
    p.WriteInt(0);
    p.WriteInt(0);  // playing: the match code knows; not shown in lists yet
    p.WriteInt(a.Elo);
    p.WriteString(a.FbId, MAX_PASSWORD_LENGTH);
    p.WriteInt(a.FbAccount);
  }
  return p;
}

// Takes the session and services instead of a Request, so that RemoveFriend can also call it from
// its store callback, where the request is no longer at hand.
void SendFriendList(Session& S, Services& Core) {
  const AccountId id = S.AccountOf();
  const int limit = Core.Config.MaxFriends;
  Services* core = &Core;
  S.Run<std::vector<AccountRecord>>([id, limit](StoreTx& tx) { return tx.Following(id, limit); },
                                    [core](Session& S2, std::optional<std::vector<AccountRecord>> list) {
                                      // A failed unit sends nothing. An empty list would tell the
                                      // client that the player follows no one.
                                      if (!list) return;
                                      S2.Send(UserList(MT_FRIEND_LIST, *list, Presence::FriendList, core->Online));
                                    });
}

void FriendList(Request& R) { SendFriendList(R.From, R.Core); }

// The followed player, wherever in the cluster they are connected, hears who followed them
// (MT_ACCEPT_FRIEND: follower id, 1 = follows you, follower name).
void NotifyFollowed(Services& Core, AccountId Followed, AccountId Follower, const std::string& Name) {
  CPacket p(MT_ACCEPT_FRIEND);
  p.WriteInt(static_cast<std::int32_t>(Follower));
  p.WriteInt(1);
  p.WriteStringUTF(Name, MAX_USERNAME_LENGTH);
  // The local session comes first and the cluster is asked only without one. With neither, the
  // notice is dropped; nothing is stored for later.
  if (auto s = Core.Online.Find(Followed)) s->Deliver(p);
  else if (Core.Nodes) Core.Nodes->DeliverTo(Followed, p);
}

void AddFriend(Request& R) {
  Session& s = R.From;
  const AccountId other = R.Packet.ReadInt();
  const AccountId me = s.AccountOf();
  if (other <= 0 || other == me) {
    s.Fault(ErrorKind::BadField, "follow of oneself or of no one");
    return;
  }
  const int cap = R.Core.Config.MaxFriends;
  struct Out {
    // Starts at 1, so the early return for an unknown account needs no assignment.
    int Result = 1;  // 0 followed, 1 unknown user, 2 list full
    std::string Name;
    std::string Follower;  // our own name, for the followed player's notice
  };
  s.Run<Out>(
      [me, other, cap](StoreTx& tx) {
        Out o;
        const auto a = tx.AccountById(other);
        if (!a) return o;
        // Set before the limit check, so the answer for a full list still names the user. For an
        // unknown account the name stays empty.
        o.Name = a->RealName;
        // Counted in the same unit as the Follow below. With a cap of 200, the player who follows
        // 199 may add one more, and at 200 the result is 2, even for somebody already followed.
        if (tx.FollowingCount(me) >= cap) {
          o.Result = 2;
          return o;
        }
        tx.Follow(me, other);
        o.Result = 0;
        // Only read for a successful follow, since the notice is its only use.
        if (const auto self = tx.AccountById(me)) o.Follower = self->RealName;
        return o;
      },
      [other, core = &R.Core](Session& S, std::optional<Out> o) {
        if (!o) return;
        // A refusal is recorded as a fault and still answered below, so the client learns the
        // reason from the result code.
        if (o->Result != 0)
          S.Fault(ErrorKind::BadField, o->Result == 2 ? "follow past the friend limit" : "follow of an unknown account");
        CPacket p(MT_ADD_FRIEND);
        p.WriteInt(static_cast<std::int32_t>(other));
        p.WriteStringUTF(o->Name, MAX_USERNAME_LENGTH);
        p.WriteString("", MAX_URL_LENGTH);
        p.WriteInt(o->Result);
        S.Send(p);
        // Sent from the callback, so the followed player hears nothing when the store work failed
        // or the follow was refused.
        if (o->Result == 0) NotifyFollowed(*core, other, S.AccountOf(), o->Follower);
      });
}

void RemoveFriend(Request& R) {
  const AccountId other = R.Packet.ReadInt();
  const AccountId me = R.From.AccountOf();
  Services* core = &R.Core;
  R.From.Run<bool>(
      [me, other](StoreTx& tx) {
        // The outcome of Unfollow is not looked at. Removing somebody who was not followed ends
        // like a real removal: the callback sends the current friend list, which is the only
        // answer. It does so after a failed unit too, as it ignores its optional.
        tx.Unfollow(me, other);
        return true;
      },
      [core](Session& S, std::optional<bool>) { SendFriendList(S, *core); });
}

// Strips spaces only; tabs and line breaks stay.
std::string Trim(std::string s) {
  const auto a = s.find_first_not_of(' ');
  // Empty text or nothing but spaces gives npos. This must return first, as substr throws when its
  // start lies past the end.
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(' ');
  // Both positions are inclusive, hence the + 1: two spaces, "ab" and one space give a = 2, b = 3
  // and a length of 2.
  return s.substr(a, b - a + 1);
}

void FindUsers(Request& R) {
  const std::string text = Trim(ReadRawText(R.Packet, MAX_PASSWORD_LENGTH));
  Services* core = &R.Core;
  // Tested after trimming, so a text of spaces counts as empty and never reaches the store.
  if (text.empty() || !IsValidUtf8(text)) {
    R.From.Fault(ErrorKind::BadField, "empty or malformed search text");
    // A refused search is answered with an empty list, so the client is not left waiting.
    R.From.Send(UserList(MT_FIND_USERS, {}, Presence::Search, core->Online));
    return;
  }
  const AccountId me = R.From.AccountOf();
  R.From.Run<std::vector<AccountRecord>>(
      [text, me](StoreTx& tx) {
        // With 31 rows asked for, 30 remain after the searcher is removed. If the searcher was not
        // among them, the resize below drops the extra one.
        auto found = tx.FindUsers(text, kSearchLimit + 1);
        std::erase_if(found, [me](const AccountRecord& a) { return a.Id == me; });
        if (found.size() > static_cast<std::size_t>(kSearchLimit)) found.resize(kSearchLimit);
        return found;
      },
      [core](Session& S, std::optional<std::vector<AccountRecord>> found) {
        // A failed unit looks like a search without hits.
        S.Send(UserList(MT_FIND_USERS, found.value_or(std::vector<AccountRecord>{}), Presence::Search, core->Online));
      });
}

void TopUsers(Request& R) {
  const int app = R.Packet.ReadInt();
  const int type = R.Packet.ReadInt();
  const int location = R.Packet.ReadInt();
  if (type < 0 || type > 2 || location < 0 || location > 1) {
    R.From.Fault(ErrorKind::BadField, "ranking type or location out of range");
  }
  const AccountId me = R.From.AccountOf();
  // Every period ranks by rating until the match results keep periods apart.
  R.From.Run<std::vector<AccountRecord>>(
      [me, location](StoreTx& tx) {
        // The country filter runs after the store's limit: up to 200 rows are read, those of other
        // countries removed and the rest cut to 50. A country with 12 players among those 200 gets
        // a list of 12, even if more of its players rank lower.
        auto rows = tx.TopUsers(TopOrder::Elo, location == 1 ? kTopLimit * 4 : kTopLimit);
        if (location == 1) {
          const auto self = tx.AccountById(me);
          const std::string country = self ? self->CountryCode : std::string();
          // Erasing keeps the order of the remaining rows, so the list stays ranked as the store
          // returned it.
          std::erase_if(rows, [&](const AccountRecord& a) { return a.CountryCode != country; });
          if (rows.size() > static_cast<std::size_t>(kTopLimit)) rows.resize(kTopLimit);
        }
        return rows;
      },
      [app, type, location](Session& S, std::optional<std::vector<AccountRecord>> rows) {
        const auto list = rows.value_or(std::vector<AccountRecord>{});
        CPacket p(MT_TOP_USERS);
        p.WriteInt(app);
        // The type is only echoed so that the client can match the answer; it does not change the
        // rows.
        p.WriteInt(type);
        p.WriteInt(location);
        p.WriteInt(static_cast<std::int32_t>(list.size()));
        for (const AccountRecord& a : list) {
          p.WriteInt(static_cast<std::int32_t>(a.Id));
          p.WriteString(a.UserName, MAX_USERNAME_LENGTH);
          p.WriteStringUTF(a.RealName, MAX_USERNAME_LENGTH);
          p.WriteDouble(a.Gold);
          p.WriteInt(a.Win);
          p.WriteInt(a.Elo);
          p.WriteString(a.CountryCode, MAX_VERSION_LENGTH);
          p.WriteInt(a.FbAccount);
          p.WriteString(a.FbId, MAX_USERNAME_LENGTH);
        }
        // The avatars come as a block of their own after the last row, one per row in the same
        // order. The client pairs them by position, so both loops must run over the same list.
        for (const AccountRecord& a : list) p.WriteInt(a.AvatarId);
        S.Send(p);
      });
}

void GameHistory(Request& R) {
  // The first int is not used; reading it moves on to the account id.
  R.Packet.ReadInt();
  // Counts only when the payload holds both ints, 8 bytes. Otherwise, or when it is not positive,
  // the check below replaces it with the player's own id.
  AccountId whose = R.Packet.ReadInt();
  // The parameterless form sends one int: the own history.
  if (R.Packet.BufferLength < 8 || whose <= 0) whose = R.From.AccountOf();
  R.From.Run<std::vector<HistoryRecord>>([whose](StoreTx& tx) { return tx.History(whose, kHistoryLimit); },
                                         [](Session& S, std::optional<std::vector<HistoryRecord>> rows) {
                                           // A failed unit is answered like an empty history, with
                                           // count 0.
                                           const auto list = rows.value_or(std::vector<HistoryRecord>{});
                                           CPacket p(MT_GAME_HISTORY_LIST);
                                           p.WriteInt(static_cast<std::int32_t>(list.size()));
                                           for (const HistoryRecord& h : list) {
                                             p.WriteString(h.GameId, MAX_USERNAME_LENGTH);
                                             p.WriteInt(h.WinType);
                                             p.WriteInt(h.AppId);
                                             p.WriteDouble(h.GoldAdd);
                                             p.WriteInt(static_cast<std::int32_t>(h.OpponentId));
                                             p.WriteStringUTF(h.OpponentName, MAX_USERNAME_LENGTH);
                                             p.WriteString(h.Time, MAX_PASSWORD_LENGTH);
                                             p.WriteInt(h.Elo);
                                             p.WriteInt(h.EloAdd);
                                             p.WriteInt(h.OpponentFbAccount);
                                             p.WriteString(h.OpponentFbId, MAX_PASSWORD_LENGTH);
                                             p.WriteString(h.OpponentCountry, MAX_VERSION_LENGTH);
                                             p.WriteInt(h.OpponentAvatar);
                                           }
                                           S.Send(p);
                                         });
}

void HistoryDetail(Request& R) {
  const std::string game = ReadRawText(R.Packet, MAX_USERNAME_LENGTH);
  const AccountId me = R.From.AccountOf();
  // The lookup takes the asking player's id along with the game id. This is what limits the detail
  // to players of that match, so the id must come from the session and not from the packet.
  R.From.Run<std::optional<HistoryRecord>>([me, game](StoreTx& tx) { return tx.HistoryByGameId(me, game); },
                                           [game](Session& S, std::optional<std::optional<HistoryRecord>> h) {
                                             CPacket p(MT_GAME_HISTORY_DETAIL);
                                             p.WriteString(game, MAX_USERNAME_LENGTH);
                                             // An unknown game, a match of other players and a
                                             // failed unit all give an empty detail. The game id
                                             // is echoed, so the client can tell which request was
                                             // answered.
                                             p.WriteStringUTF(h && *h ? (*h)->Detail : std::string(),
                                                              MAX_HISTORY_DETAIL_LENGTH);
                                             S.Send(p);
                                           });
}

// The list is answered as empty, with count 0, without asking the store.
void RecentGames(Request& R) { R.From.Send(CountMessage(MT_RECENT_GAMES, 0)); }

// The player's social friends who have accounts here are followed (up to the friend limit). The
// client handles no answer.
void FriendsBySocialId(Request& R) {
  const int n = R.Packet.ReadInt();
  // The count takes the first 4 bytes and each id a fixed width. The division rounds down, so an
  // incomplete id at the end is not counted.
  const int fits = (R.Packet.BufferLength - 4) / MAX_MOBILE_NUMBER_LENGTH;
  // Checked before the loop, so that a false count cannot make it read past the payload.
  if (n < 0 || n > fits) {
    R.From.Fault(ErrorKind::BadField, "social friend count does not match the payload");
    return;
  }
  std::vector<std::string> ids;
  // A request with 600 ids is accepted when its payload holds them all, but only the first 500 are
  // looked up.
  for (int i = 0; i < std::min(n, kSocialLookupLimit); ++i) {
    std::string id = ReadRawText(R.Packet, MAX_MOBILE_NUMBER_LENGTH);
    // Empty entries are skipped; they still take up their width in the payload.
    if (!id.empty()) ids.push_back(std::move(id));
  }
  const AccountId me = R.From.AccountOf();
  const int cap = R.Core.Config.MaxFriends;
  R.From.Run<int>(
      [me, cap, ids = std::move(ids)](StoreTx& tx) {
        int added = 0;
        for (const AccountRecord& a : tx.AccountsByFbIds(ids)) {
          // The count is asked again for each account because each new follow raises it. With a
          // cap of 200 and 198 followed, two more are added and the remaining accounts are passed
          // over.
          if (a.Id == me || tx.FollowingCount(me) >= cap) continue;
          // Only follows that the store reports as true are counted, and the sum is used for the
          // log line alone.
          added += tx.Follow(me, a.Id) ? 1 : 0;
        }
        return added;
      },
      [](Session&, std::optional<int> added) {
        if (added && *added > 0) LogDebug("followed " + std::to_string(*added) + " social friends");
      });
}

}  // namespace

// Each message gets its handler, the access it needs, a payload size and a name. FindUsers and
// HistoryDetail read one text field, so their size is the width passed to ReadRawText; the two
// numbers have to change together.
void RegisterProfileHandlers(DispatchTable& T) {
  T.Add(MT_USER_DETAIL_INFO, {UserDetailInfo, Access::SignedIn, 0, "MT_USER_DETAIL_INFO"});
  T.Add(MT_USER_INFO, {UserInfo, Access::SignedIn, 4, "MT_USER_INFO"});
  T.Add(MT_FRIEND_LIST, {FriendList, Access::SignedIn, 0, "MT_FRIEND_LIST"});
  T.Add(MT_ADD_FRIEND, {AddFriend, Access::SignedIn, 4, "MT_ADD_FRIEND"});
  T.Add(MT_REMOVE_FRIEND, {RemoveFriend, Access::SignedIn, 4, "MT_REMOVE_FRIEND"});
  T.Add(MT_FIND_USERS, {FindUsers, Access::SignedIn, MAX_PASSWORD_LENGTH, "MT_FIND_USERS"});
  T.Add(MT_TOP_USERS, {TopUsers, Access::SignedIn, 12, "MT_TOP_USERS"});
  T.Add(MT_GAME_HISTORY_LIST, {GameHistory, Access::SignedIn, 4, "MT_GAME_HISTORY_LIST"});
  T.Add(MT_GAME_HISTORY_DETAIL, {HistoryDetail, Access::SignedIn, MAX_USERNAME_LENGTH, "MT_GAME_HISTORY_DETAIL"});
  T.Add(MT_RECENT_GAMES, {RecentGames, Access::SignedIn, 0, "MT_RECENT_GAMES"});
  T.Add(MT_GET_FRIENDS_BY_FB_ID, {FriendsBySocialId, Access::SignedIn, 4, "MT_GET_FRIENDS_BY_FB_ID"});
}

}  // namespace rackmoor::server
