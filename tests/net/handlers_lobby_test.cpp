// Lobby, profile, shop, quest and mail handlers: what each stores in the lobby model and which
// screens it calls, with and without the screens alive.
#include <gtest/gtest.h>

#include "handler_fixture.h"

namespace handlertest {
namespace {

class LobbyTest : public HandlerTest {};

// Appends one channel record: id, type, player count, smallest and largest bet, gold needed to
// play, unlock level and a 30-byte name. Only id and name differ between records, so the other
// expected values are the same for each channel.
Msg& Channel(Msg& m, int id, const std::string& name) {
  return m.I(id).I(2).I(40).D(100).D(5000).D(250).I(3).S(name, 30);
}

TEST_F(LobbyTest, ChannelListReplacesTheListAndAsksForTheFirstChannel) {
  Msg m(62);
  // 9 is the game kind, which the follow-up request must repeat, and 2 is the number of channels.
  m.I(9).I(2);
  Channel(m, 31, "Bronze");
  Channel(m, 32, "Silver");
  Receive(m);
  const auto& list = CLobby::Instance().ChannelList;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Id, 31);
  EXPECT_EQ(list[0].Type, 2);
  EXPECT_EQ(list[0].ClientCount, 40);
  EXPECT_EQ(list[0].MinGoldBet, 100);
  EXPECT_EQ(list[0].MaxGoldBet, 5000);
  EXPECT_EQ(list[0].MinToPlay, 250);
  EXPECT_EQ(list[0].LevelUnlock, 3);
  EXPECT_EQ(list[1].Name, "Silver");
  // Index is not in the message; it is the position in the list, so the second channel gets 1.
  EXPECT_EQ(list[1].Index, 1);
  EXPECT_FALSE(list[1].IsTitle);
  // Two channels arrive, but only the first one, 31, is asked for.
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Id, 10);
  EXPECT_EQ(Sent[0].Payload, Msg(0).I(9).I(31).Data());  // game kind first
  EXPECT_TRUE(LogHas("count = 2"));
  EXPECT_TRUE(LogHas("countid = 31"));

  // Zero or a negative count keeps the list and asks for nothing.
  for (int n : {0, -3}) {
    Receive(Msg(62).I(9).I(n));
    EXPECT_EQ(CLobby::Instance().ChannelList.size(), 2u) << n;
  }
  // Still the single request from the first message.
  EXPECT_EQ(Sent.size(), 1u);
}

TEST_F(LobbyTest, TableListsKeepTheirOwnPlayerLayouts) {
  FakeHome home(C);
  // Lobby list: a table without players, then one with two; AccountId, ClientId, name, avatar,
  // social flag, social id, Elo, country.
  Msg lobby(10);
  lobby.I(0).I(0).I(2);
  // A table is its id, a byte, the player count, the viewer count and the stake. This one has 0
  // players and 3 viewers, so the next table must start directly after the 200.
  lobby.I(501).B(1).B(0).B(3).I(200);
  lobby.I(502).B(1).B(2).B(0).I(400);
  lobby.I(11).I(111).S("Ann", 30).I(2).I(1).S("fbA", 30).I(1210).S("US", 10);
  lobby.I(12).I(112).S("Bob", 30).I(3).I(0).S("", 30).I(990).S("DE", 10);
  Receive(lobby);
  // A reference to the lobby's own list, so it also shows what the second message below stores.
  const auto& games = CLobby::Instance().LobbyGameList;
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].TableId, 501);
  EXPECT_EQ(games[0].CountViewer, 3);
  EXPECT_TRUE(games[0].ClientList.empty());
  EXPECT_EQ(games[1].TableId, 502);  // starts right after the first table's stake
  EXPECT_EQ(games[1].GoldBet, 400);
  ASSERT_EQ(games[1].ClientList.size(), 2u);
  EXPECT_EQ(games[1].ClientList[0].RealName, "Ann");
  EXPECT_EQ(games[1].ClientList[0].FbAccount, 1);
  EXPECT_EQ(games[1].ClientList[0].FbId, "fbA");
  EXPECT_EQ(games[1].ClientList[0].Elo, 1210);
  EXPECT_EQ(games[1].ClientList[1].ClientId, 112);
  EXPECT_EQ(games[1].ClientList[1].CountryCode, "DE");
  EXPECT_EQ(Popups.HideAlls, 1);
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowPopupMatch"}));
  EXPECT_TRUE(LogHas("Count = 2"));

  // Featured tables: Elo before the social flag.
  Msg hot(63);
  hot.I(0).I(1).I(700).B(1).B(1).B(9).I(1000);
  // Read with the lobby layout, the social flag would become 1400 and the social id would start on
  // the flag's bytes.
  hot.I(21).I(121).S("Cat", 30).I(4).I(1400).I(1).S("fbC", 30).S("FR", 10);
  Receive(hot);
  // One table instead of three: a new message replaces the list and does not add to it.
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].ClientList[0].Elo, 1400);
  EXPECT_EQ(games[0].ClientList[0].FbAccount, 1);
  EXPECT_EQ(games[0].ClientList[0].FbId, "fbC");
  EXPECT_EQ(games[0].ClientList[0].CountryCode, "FR");
  EXPECT_EQ(C.List.back(), "home.UpdateHotGame");
}

TEST_F(LobbyTest, PlayerCountIsAnUnsignedByte) {
  Msg m(63);
  // As a signed byte, 200 would be -56 and the table would seem to have no players.
  m.I(0).I(1).I(9).B(0).B(200).B(0).I(0);
  for (int i = 0; i < 3; ++i) m.I(i + 1).I(0).S("p", 30).I(0).I(0).I(0).S("", 30).S("", 10);
  Receive(m);  // 200 records announced, 3 sent: the rest read as zeros
  const auto& games = CLobby::Instance().LobbyGameList;
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].CountClient, 200);
  // 200 records of 90 bytes would take 18000 bytes, more than the buffer holds, so the later ones
  // are read from beyond its end and must still come out as zeros.
  ASSERT_EQ(games[0].ClientList.size(), 200u);
  EXPECT_EQ(games[0].ClientList[2].AccountId, 3);
  EXPECT_EQ(games[0].ClientList[199].AccountId, 0);
}

TEST_F(LobbyTest, InvitationsErrorsAndCancel) {
  // The table id 77 comes second, and the sender's id 5005 comes before the names. Fields the
  // popup does not take are sent as zero or empty.
  Msg invite(161);
  invite.I(0).I(77).D(0).I(5005).S("", 30).S("Dora", 30).S("", 256).I(0).D(0).I(0).I(0).S("IT", 10).I(1).S("fbD", 50);
  Receive(invite);  // no home screen (a match): dropped
  EXPECT_TRUE(C.List.empty());
  {
    // The home screen exists only in this block; the messages after it are handled without one.
    FakeHome home(C);
    Receive(invite);
    Receive(Msg(240).I(5));
    Receive(Msg(240).I(8));
  }
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowPopupInvitation(5005,Dora,77,IT,1,fbD)", "home.ShowPopupGoldOut"}));

  // Built as a packet and not passed through Receive, because the test needs Pos afterwards: 4
  // bytes of code plus 8 of the double make 12.
  CPacket notEnough = Msg(240).I(3).D(1500).Packet();
  H().OnReceive(notEnough);
  EXPECT_EQ(notEnough.Pos, 12);  // code 3 reads the extra double
  EXPECT_EQ(Popups.Oks, (std::vector<std::string>{"Gold|Not enough chips to keep playing"}));
  EXPECT_EQ(Popups.LastOkId, -1);
  // The same double is sent, but code 5 must stop after the code, so Pos stays at 4.
  CPacket notFound = Msg(240).I(5).D(1500).Packet();
  H().OnReceive(notFound);
  EXPECT_EQ(notFound.Pos, 4);
  EXPECT_TRUE(LogHas("Error = 3"));

  // Set by hand so that the return to the lobby stage is visible; message 80 has no payload.
  CGlobal::ClientStage = CCommon::CS_IN_GAME;
  Receive(Msg(80));
  EXPECT_EQ(CGlobal::ClientStage, CCommon::CS_LOBBY);
}

// Appends one user record of 406 bytes, used by both the friend list and the search. Names and
// social id are derived from the id, so 101 gives "u101", "R101" and "fb101", and a shifted read
// shows up as a wrong text.
Msg& Friend(Msg& m, int presence, int id) {
  return m.I(presence).I(id).S("u" + std::to_string(id), 30).S("R" + std::to_string(id), 30).S("", 256).I(3).D(99.5)
      .I(0).I(0).I(1).I(1300).S("fb" + std::to_string(id), 50).I(1);
}

TEST_F(LobbyTest, FriendListKeepsFiftyAndSearchKeepsPresenceAsSent) {
  FakeHome home(C);
  // 60 announced; 20 records fit in one frame, the rest of the 50 kept read as zeros.
  Msg list(13);
  // 4 + 20 * 406 = 8124 bytes fit into the 8184 of a payload; a 21st record would not.
  list.I(60);
  for (int i = 0; i < 20; ++i) Friend(list, i == 0 ? -1 : 0, 100 + i);
  Receive(list);
  const auto& friends = CLobby::Instance().FriendList;
  ASSERT_EQ(friends.size(), 50u);
  EXPECT_EQ(friends[19].AccountId, 119);
  // Index 20 is the first record that was announced but not sent.
  EXPECT_EQ(friends[20].AccountId, 0);
  EXPECT_EQ(friends[0].IsOnline, 0);  // -1: offline
  EXPECT_EQ(friends[1].IsOnline, 1);  // 0 counts as online in the friend list
  EXPECT_EQ(friends[1].UserName, "u101");
  EXPECT_EQ(friends[1].RealName, "R101");
  EXPECT_EQ(friends[1].AvatarId, 3);
  EXPECT_EQ(friends[1].Gold, 99.5);
  EXPECT_EQ(friends[1].IsPlaying, 1);
  EXPECT_EQ(friends[1].Elo, 1300);
  EXPECT_EQ(friends[1].FbAccount, 1);
  // The avatar text was sent empty; for an account with the social flag set, the picture address
  // is built from the social id.
  EXPECT_EQ(friends[19].Avatar, "https://graph.facebook.com/fb119/picture?type=large");

  Msg search(48);
  search.I(2);
  // Same field as in the friend list but a different rule: there 0 becomes 1, here it stays 0.
  // Sharing one conversion between the two handlers would break one of these checks.
  Friend(search, 0, 7);
  Friend(search, 1, 8);
  Receive(search);
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].IsOnline, 0);  // as sent: 0 is offline in a search
  EXPECT_EQ(friends[1].IsOnline, 1);
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowPopupFriends(0)", "home.ShowPopupFriends(1)"}));
}

TEST_F(LobbyTest, RankingAssignsTheTrailingAvatarIdsInOrder) {
  FakeHome home(C);
  Msg m(31);
  // Type 2 and location 1 go on to the popup as its two arguments; 3 is the number of rows.
  m.I(0).I(2).I(1).I(3);
  for (int i = 0; i < 3; ++i) m.I(10 + i).S("u", 30).S("Name" + std::to_string(i), 30).D(0).I(0).I(1500 + i).S("BR", 10).I(0).S("", 30);
  // Avatar ids follow as a block after the last row, so they can be assigned only once the rows
  // have been read: 7 to the first, 8 to the second, 9 to the third.
  m.I(7).I(8).I(9);
  Receive(m);
  const auto& rows = CLobby::Instance().RankingList;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].RealName, "Name2");
  EXPECT_EQ(rows[2].Elo, 1502);
  EXPECT_EQ(rows[0].AvatarId, 7);
  EXPECT_EQ(rows[1].AvatarId, 8);
  EXPECT_EQ(rows[2].AvatarId, 9);
  Receive(Msg(31).I(0).I(0).I(0).I(-4));  // no rows: empty list, the popup still opens
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowPopupRanking(2,1)", "home.ShowPopupRanking(0,0)"}));
}

TEST_F(LobbyTest, ProfilesStatisticsAndHistory) {
  // Another user's profile opens through the match when one is open, else through the home screen.
  Msg info(245);
  // Starts with the account, both names, avatar, social data, country and gold. This profile goes
  // into Client, so the player's own data in Me is not where to look for it.
  info.I(42).S("user42", 30).S("Eve", 30).I(6).I(1).S("fbE", 50).S("JP", 10).D(777).I(0);
  info.I(10).I(5).I(15).I(1333).I(3).S("Oak", 50).I(1).I(2).I(3).I(4);
  // Two groups of four, each ending in its Elo: 1111 for the current one and 1222 for the last
  // one, where 9 is the total. The followers close the message.
  info.I(1).I(2).I(3).I(1111).I(4).I(5).I(9).I(1222).I(88);
  {
    FakeHome home(C);
    Receive(info);
    // The home screen is still alive here, so the second call shows that the match screen is
    // preferred when both exist.
    FakeGame game(C);
    Receive(info);
  }
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowPopupUserInfo(0)", "game.ShowPopupUserInfo(0)"}));
  const CLobbyClient& u = CLobby::Instance().Client;
  EXPECT_EQ(u.AccountId, 42);
  EXPECT_EQ(u.CountryCode, "JP");
  EXPECT_EQ(u.Gold, 777);
  EXPECT_EQ(u.Elo, 1333);
  EXPECT_EQ(u.CueInfo.Name, "Oak");
  EXPECT_EQ(u.CueInfo.LevelTime, 4);
  EXPECT_EQ(u.EloNow, 1111);
  EXPECT_EQ(u.TotalLast, 9);
  EXPECT_EQ(u.Followers, 88);

  C.List.clear();
  FakeHome home(C);
  Msg detail(77);
  // The player's own statistics carry no account or names, and the results go into Me. The order
  // matches the other profile: totals, Elo, cue with four levels, current group, last group,
  // followers.
  detail.I(0).I(20).I(10).I(30).I(1444).I(5).S("Ash", 50).I(5).I(6).I(7).I(8).I(2).I(1).I(3).I(1450).I(0).I(0).I(0).I(1400).I(12);
  Receive(detail);
  const CLobbyClient& me = CLobby::Instance().Me;
  EXPECT_EQ(me.Win, 20);
  EXPECT_EQ(me.Elo, 1444);
  EXPECT_EQ(me.CueInfo.Id, 5);
  EXPECT_EQ(me.CueInfo.LevelForce, 5);
  EXPECT_EQ(me.EloNow, 1450);
  EXPECT_EQ(me.EloLast, 1400);
  EXPECT_EQ(me.Followers, 12);
  // The next level's experience, 400, is sent before the previous one, 300. With only the home
  // screen alive this message adds nothing to the call list checked below.
  Receive(Msg(280).D(5555).I(321).I(7).I(400).I(300).I(2).S("Rookie", 30));
  EXPECT_EQ(me.Gold, 5555);
  EXPECT_EQ(me.Exp, 321);
  EXPECT_EQ(me.Level, 7);
  EXPECT_EQ(me.ExpNext, 400);
  EXPECT_EQ(me.ExpPre, 300);
  EXPECT_EQ(me.TitleName, "Rookie");

  // These two popups are created only now, so the calls expected from them can come only from the
  // history message.
  FakeProfile profile(C);
  FakeUserInfo userInfo(C);
  Msg history(44);
  // The Elo change is signed, -12 here, and the time is kept as the text that was sent.
  history.I(1).S("G-1", 30).I(1).I(9).D(-50).I(66).S("Opp", 30).S("2024-05-01 10:00", 50).I(1210).I(-12).I(1).S("fbO", 50).S("CA", 10).I(4);
  Receive(history);
  const auto& rows = CLobby::Instance().HistoryList;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GameId, "G-1");
  EXPECT_EQ(rows[0].OpponentId, 66);
  EXPECT_EQ(rows[0].Time, "2024-05-01 10:00");
  EXPECT_EQ(rows[0].EloAdd, -12);
  EXPECT_EQ(rows[0].CountryCode, "CA");
  EXPECT_EQ(rows[0].AvatarId, 4);
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowProfileInfo(0)", "profile.UpdateHistory", "userinfo.UpdateInfo(1)"}));
  EXPECT_TRUE(LogHas("History count = 1"));
}

TEST_F(LobbyTest, RenameAndAvatarAnswers) {
  FakeHome home(C);
  CLobby::Instance().Me.RealName = "Old";
  // A refusal can carry a name too; it must not replace the stored one.
  Receive(Msg(287).I(2).S("Taken", 30));
  EXPECT_EQ(CLobby::Instance().Me.RealName, "Old");
  // The name holds a two-byte UTF-8 character that must be stored unchanged. The w is not a hex
  // digit, so it ends the escape before it.
  Receive(Msg(287).I(0).S("N\xC3\xA9w", 30));
  EXPECT_EQ(CLobby::Instance().Me.RealName, "N\xC3\xA9w");
  // Codes 1 and 3 come without a name field, so a dialog must appear even when the message ends
  // after the code.
  Receive(Msg(287).I(1));
  Receive(Msg(287).I(3));
  EXPECT_EQ(Popups.Oks, (std::vector<std::string>{"CHANGE NAME|This name is exist. Choose another name",
                                                   "CHANGE NAME|The name has been changed",
                                                   "CHANGE NAME|You have not permission to change your name",
                                                   "CHANGE NAME|Invalid name"}));
  // One for each of the four answers, refusals included.
  EXPECT_EQ(Popups.HideAlls, 4);
  Receive(Msg(111).I(7));
  EXPECT_EQ(CLobby::Instance().Me.AvatarId, 7);
  // One update for the accepted name and one for the avatar; the three refusals cause none.
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.UpdateProfileInfo", "home.UpdateProfileInfo"}));
  EXPECT_TRUE(LogHas("AvatarId = 7"));
}

// Offers cues 1 to 3 at 100, 200 and 300 gold. The last two fields are the owned and selected
// flags, which only cue 1 has set.
Msg Shop() {
  Msg m(302);
  m.I(3);
  for (int id : {1, 2, 3}) m.I(id).S("Cue" + std::to_string(id), 30).I(1).I(2).I(3).I(4).D(100.0 * id).I(id == 1).I(id == 1);
  return m;
}

TEST_F(LobbyTest, ShopListsPurchasesAndSelections) {
  FakeHome home(C);
  FakeCues cues(C);
  Receive(Shop());
  auto& list = CLobby::Instance().CueList;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[0].Owned && list[0].Selected);
  EXPECT_FALSE(list[2].Owned);
  EXPECT_EQ(list[2].Cost, 300);
  EXPECT_EQ(list[1].LevelAim, 2);

  // A purchase of an id that is not listed still takes the server's gold and text.
  Receive(Msg(303).I(0).S("Bought", 200).I(99).D(0).D(4321));
  EXPECT_EQ(CLobby::Instance().Me.Gold, 4321);
  // The last double is the new total and is stored as it is: gold goes from 4321 to 4000, whatever
  // the cue costs.
  Receive(Msg(303).I(0).S("Bought", 200).I(3).D(0).D(4000));
  EXPECT_TRUE(list[2].Owned);
  // This refusal names cue 2 and a total of 1; neither may reach the model.
  Receive(Msg(303).I(5).S("Too poor", 200).I(2).D(0).D(1));
  EXPECT_EQ(CLobby::Instance().Me.Gold, 4000);
  EXPECT_FALSE(list[1].Owned);

  // Selecting cue 3 must also clear the flag of cue 1, so that one cue stays selected.
  Receive(Msg(304).I(0).S("Selected", 200).I(3));
  EXPECT_FALSE(list[0].Selected);
  EXPECT_FALSE(list[1].Selected);
  EXPECT_TRUE(list[2].Selected);
  // A refused selection must not clear the old flag either, or no cue would be left selected.
  Receive(Msg(304).I(1).S("Not yours", 200).I(2));
  EXPECT_TRUE(list[2].Selected);
  EXPECT_FALSE(list[1].Selected);
  EXPECT_EQ(Popups.Oks, (std::vector<std::string>{"Shopping|Bought", "Shopping|Bought", "Shopping|Too poor",
                                                   "Select Cue|Selected", "Cue|Not yours"}));
  // Two accepted purchases give two pairs of calls. The selection uses the overload without an
  // argument, and the two refusals add nothing.
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowPopupShop(0)", "home.UpdateProfileInfo", "cues.UpdateInfo(0)",
                                               "home.UpdateProfileInfo", "cues.UpdateInfo(0)", "home.UpdateProfileInfo",
                                               "cues.UpdateInfo"}));
}

TEST_F(LobbyTest, TableSelectionDuringAMatchSwitchesTheCloth) {
  FakeGame game(C);
  FakeCueTable cueTable(C);
  // Two tables, with Green selected at first. No home screen is alive, so the shop opens through
  // the match screen, with argument 1 where the cue shop used 0.
  Receive(Msg(257).I(2).I(1).S("Green", 30).D(0).I(1).I(1).I(2).S("Blue", 30).D(900).I(1).I(0));
  auto& tables = CLobby::Instance().TableList;
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[1].Name, "Blue");
  // The answer names the table by id, not by position: id 2 is the entry at index 1.
  Receive(Msg(259).I(0).S("Done", 200).I(2));
  EXPECT_EQ(CLobby::Instance().Me.TableId, 2);
  EXPECT_FALSE(tables[0].Selected);
  EXPECT_TRUE(tables[1].Selected);
  Receive(Msg(258).I(0).S("Bought", 200).I(2).D(0).D(10));
  EXPECT_EQ(C.List, (std::vector<std::string>{"game.ShowPopupShop(1)", "cuetable.UpdateInfo", "game.UpdateTable"}));
  EXPECT_EQ(Popups.Oks, (std::vector<std::string>{"Select Table|Done", "Buy Table|Bought"}));
}

TEST_F(LobbyTest, GoldQuestsAndMail) {
  FakeHome home(C);
  FakeCues cues(C);
  // The first number is the amount won and the second the new total. Gold takes the total, while
  // the popup shows the amount, shortened from 5000 to "x5K".
  Receive(Msg(32).D(250).D(1250));
  Receive(Msg(32).D(5000).D(6250));
  EXPECT_EQ(CLobby::Instance().Me.Gold, 6250);
  EXPECT_TRUE(C.Has("home.ShowPopupBonus(x250)"));
  EXPECT_TRUE(C.Has("home.ShowPopupBonus(x5K)"));
  EXPECT_TRUE(C.Has("cues.UpdateGold"));
  Receive(Msg(282).D(100).D(6350).I(1));
  EXPECT_EQ(CLobby::Instance().Me.Gold, 6350);

  C.List.clear();
  {
    // Limited to this block, so the later messages run without this popup.
    FakeCoinFree coinFree(C);
    Receive(Msg(283).I(0).S("Free gold!", 200).D(0).D(7000).D(3600));
    // The refusal's total of 1 is ignored, but its time of 60 is still passed on, so the popup's
    // countdown is refreshed in both cases.
    Receive(Msg(283).I(1).S("Come back later", 200).D(0).D(1).D(60));
  }
  EXPECT_EQ(CLobby::Instance().Me.Gold, 7000);
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.UpdateProfileInfo", "coinfree.UpdateTime(3600)", "coinfree.UpdateTime(60)"}));
  EXPECT_EQ(Popups.Oks, (std::vector<std::string>{"Free Gold|Free gold!", "Free Gold|Come back later"}));

  C.List.clear();
  const std::string id20 = "ABCDEFGHIJKLMNOPQRST";  // exactly the width: no terminating zero
  // The name field begins right behind the 20 id bytes. A read that looked for a terminator would
  // run on and return the id with "Win" attached.
  Receive(Msg(82).I(1).I(2).S(id20, 20).S("Win", 30).S("Win 3 games", 100).D(500).I(3).I(1).I(0));
  const auto& quests = CLobby::Instance().QuestList;
  ASSERT_EQ(quests.size(), 1u);
  EXPECT_EQ(quests[0].Id, id20);
  EXPECT_EQ(quests[0].Name, "Win");
  EXPECT_EQ(quests[0].Bonus, 500);
  EXPECT_EQ(quests[0].Total, 3);
  EXPECT_EQ(quests[0].Count, 1);
  // The refused claim comes first with a total of 1. It leads to a dialog only; the profile
  // update, the closing of the popup and the bonus appear once, for the accepted claim.
  Receive(Msg(256).I(1).D(500).D(1));
  Receive(Msg(256).I(0).D(500).D(7500));
  EXPECT_EQ(CLobby::Instance().Me.Gold, 7500);
  // A count above zero shows the badge with its number, and zero hides it.
  Receive(Msg(255).I(2));
  Receive(Msg(255).I(0));
  EXPECT_EQ(CLobby::Instance().NumNewQuest, 0);
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowPopupQuest", "home.UpdateProfileInfo", "home.ClosePopupQuest",
                                               "home.ShowPopupBonus(x500)", "home.ShowNotifyQuest(2)",
                                               "home.HideNotifyQuest"}));
  EXPECT_EQ(Popups.Oks.back(), "MISSION|Cannot claim this mission");

  C.List.clear();
  FakeMail mail(C);
  // A mail record is id, time, title and read flag; the text is not part of the list and arrives
  // on its own in message 292.
  Receive(Msg(289).I(2).I(1).S("today", 50).S("Hello", 50).I(1).I(2).S("now", 50).S("Gift", 50).I(0));
  const auto& mails = CLobby::Instance().MailList;
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_TRUE(mails[0].IsRead);
  EXPECT_FALSE(mails[1].IsRead);
  EXPECT_EQ(mails[1].Title, "Gift");
  Receive(Msg(292).S("Body text", 500));
  // The same rule as for quests: 3 shows the badge, and 0 hides it and leaves the stored count at
  // zero.
  Receive(Msg(290).I(3));
  Receive(Msg(290).I(0));
  EXPECT_EQ(CLobby::Instance().NumNewMail, 0);
  EXPECT_EQ(C.List, (std::vector<std::string>{"home.ShowPopupMail", "mail.ShowPopupMessage(Body text)",
                                               "home.ShowNotifyMail(3)", "home.HideNotifyMail"}));
}

}  // namespace
}  // namespace handlertest
