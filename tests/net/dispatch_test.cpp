// The dispatcher: table, ignore list, routing to the match logic, names and log lines.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "net/packet_handler.h"
#include "support/log_capture.h"
#include "support/fake_links.h"

namespace {

using E = CPacketHandler::EDispatch;

class DispatchTest : public ::testing::Test {
 protected:
  void WithMatchLogic() {
    Match.emplace();
    Match->OnPacket = [this](CPacket& p) {
      ToMatch.push_back(p.Id);
      return true;
    };
  }
  static E Dispatch(int id) {
    CPacket p(id);
    return CPacketHandler::Instance().Dispatch(p);
  }
  std::vector<int> ToMatch;
  std::optional<testsupport::FakeMatch> Match;
};

TEST_F(DispatchTest, TableCoversTheCatalogue) {
  const std::set<int> handled = {1,   2,   10,  11,  12,  13,  31,  32,  38,  39,  44,  45,  47,  48,  49,  50,  56,
                                 57,  58,  59,  60,  62,  63,  65,  77,  80,  81,  82,  111, 161, 240, 245, 255, 256,
                                 257, 258, 259, 280, 282, 283, 286, 287, 289, 290, 292, 302, 303, 304, 305, 307};
  const std::set<int> ignored = {7,   9,   15,  18,  21,  29,  30,  33,  36,  37,  40,  41,  42,  43,  55,  61,  64, 105, 119,
                                 150, 154, 162, 230, 248, 250, 251, 252, 253, 254, 281, 285, 295, 296, 297, 299, 300, 301};
  for (int id = -5; id < 1100; ++id) {
    EXPECT_EQ(CPacketHandler::HandlerFor(id) != nullptr, handled.count(id) == 1) << id;
    EXPECT_EQ(CPacketHandler::IsIgnored(id), ignored.count(id) == 1) << id;
  }
  EXPECT_EQ(CPacketHandler::KnownIds().size(), handled.size() + ignored.size());
}

TEST_F(DispatchTest, RoutingWithAndWithoutMatchLogic) {
  EXPECT_EQ(Dispatch(3), E::Dropped);    // in no table, no match logic
  EXPECT_EQ(Dispatch(700), E::Dropped);  // a match message outside a match
  EXPECT_EQ(Dispatch(63), E::Handled);
  WithMatchLogic();
  EXPECT_EQ(Dispatch(700), E::ToMatchLogic);
  EXPECT_EQ(Dispatch(34), E::ToMatchLogic);
  EXPECT_EQ(Dispatch(55), E::Ignored);  // never reaches the match logic, even in a match
  EXPECT_EQ(Dispatch(306), E::ToMatchLogic);  // the social-friends answer has no handler
  EXPECT_EQ(Dispatch(307), E::Handled);       // the match's cue info is the dispatcher's own
  EXPECT_EQ(ToMatch, (std::vector<int>{700, 34, 306}));
  Match->Present = false;  // registered, but no match now
  EXPECT_EQ(Dispatch(701), E::Dropped);
  CPacketHandler::Instance().OnReceive(nullptr);  // an absent packet is ignored
}

TEST_F(DispatchTest, FailingMatchLogicDoesNotEscape) {
  WithMatchLogic();
  Match->OnPacket = [](CPacket&) -> bool { throw std::runtime_error("boom"); };
  EXPECT_EQ(Dispatch(700), E::ToMatchLogic);
}

TEST_F(DispatchTest, LogLineNamesAndLength) {
  EXPECT_EQ(CCommon::GetPacketName(63), "MT_HOT_GAME");
  EXPECT_EQ(CCommon::GetPacketName(64), "64");
  EXPECT_EQ(CCommon::GetPacketName(-1), "-1");
  const std::vector<std::pair<int, const char*>> named = {
      {10, "MT_LOBBY_INFO"},       {50, "MT_LOGIN_RESULT"},     {56, "MT_JOIN_GAME_RESULT"}, {57, "MT_GAME_CLIENT_JOIN"},
      {59, "MT_USER_QUEST_INFO"},  {62, "MT_SUB_CHANNEL_INFO"}, {65, "MT_SET_GAME_STAGE"},   {77, "MT_USER_DETAIL_INFO"},
      {82, "MT_QUEST_LIST"},       {290, "MT_NOTIFY_MESSAGE"}};
  for (const auto& [id, name] : named) EXPECT_EQ(CCommon::GetPacketName(id), name);

  CPacket p(3);
  p.WriteInt(1);
  CPacket q(63);
  testsupport::LogCapture capture;
  CPacketHandler::Instance().OnReceive(p);
  CPacketHandler::Instance().OnReceive(q);
  const std::string log = capture.Text();
  EXPECT_NE(log.find("Receive 3 - Length = 12"), std::string::npos);
  EXPECT_NE(log.find("Receive MT_HOT_GAME - Length = 8"), std::string::npos);
}

TEST_F(DispatchTest, ReadAndDroppedHandlersStayInsideShortAndHugePackets) {
  // Handlers present now read fixed layouts or bounded loops; a recent-games count of two billion
  // must not loop two billion times.
  CPacket p(47);
  p.WriteInt(2000000000);
  CPacketHandler::Instance().OnReceive(p);
  EXPECT_LE(p.Pos, 8192);
  for (int id : CPacketHandler::KnownIds()) {
    CPacket empty(id);
    CPacketHandler::Instance().Dispatch(empty);
    EXPECT_LE(empty.Pos, 8192) << id;
  }
}

}  // namespace
