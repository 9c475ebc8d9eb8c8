// Hostile server input for every message id, with and without a match logic: negative and huge
// counts, bytes of 255, counts larger than the payload can hold, strings without terminators and
// malformed UTF-8, messages arriving twice. Every read stays in the buffer, every loop is bounded,
// stored texts are valid UTF-8 and the model stays consistent.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "handler_fixture.h"
#include "online/net_link.h"
#include "online/pool_game.h"

namespace handlertest {
namespace {

bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return s.find('\0') == std::string::npos;
}

void ExpectClientTextsValid(const CLobbyClient& c) {
  for (const std::string* s : {&c.UserName, &c.RealName, &c.FbId, &c.Avatar, &c.Email, &c.MobileNumber, &c.Address,
                               &c.Birthday, &c.CountryCode, &c.TitleName, &c.CueInfo.Name})
    EXPECT_TRUE(ValidUtf8(*s));
}

// Upper bound of records any list can hold after one message: one per byte of the buffer.
constexpr std::size_t kMaxRecords = CCommon::MAX_BUFFER_LENGTH;

void ExpectModelConsistent() {
  const CLobby& l = CLobby::Instance();
  ExpectClientTextsValid(l.Me);
  ExpectClientTextsValid(l.Client);
  EXPECT_LE(l.FriendList.size(), kMaxRecords);
  EXPECT_LE(l.RankingList.size(), kMaxRecords);
  EXPECT_LE(l.HistoryList.size(), kMaxRecords);
  EXPECT_LE(l.ChannelList.size(), kMaxRecords);
  EXPECT_LE(l.QuestList.size(), kMaxRecords);
  EXPECT_LE(l.MailList.size(), kMaxRecords);
  EXPECT_LE(l.CueList.size(), kMaxRecords);
  EXPECT_LE(l.TableList.size(), kMaxRecords);
  EXPECT_LE(l.LobbyGameList.size(), kMaxRecords);
  for (const auto& g : l.LobbyGameList) {
    EXPECT_EQ(static_cast<int>(g.ClientList.size()), g.CountClient);
    EXPECT_LE(g.CountClient, 255);
    for (const auto& c : g.ClientList) ExpectClientTextsValid(c);
  }
  for (const auto& f : l.FriendList) ExpectClientTextsValid(f);
  for (const auto& q : l.QuestList) EXPECT_TRUE(ValidUtf8(q.Id) && ValidUtf8(q.Desc));
  if (CGameLogic* g = CGlobal::GameLogic.get()) {
    EXPECT_GE(g->GameClientCount, 0);
    EXPECT_LE(g->GameClientCount, g->MaxClient);
    int inUse = 0;
    for (const auto& c : g->GameClientList) {
      inUse += c.InUse ? 1 : 0;
      EXPECT_TRUE(ValidUtf8(c.RealName));
    }
    EXPECT_EQ(inUse, g->GameClientCount);
    if (g->Me) {
      EXPECT_GE(g->ChairOf(g->Me), 0);
    }
  }
}

std::vector<int> AllIds() {
  std::vector<int> ids = CPacketHandler::KnownIds();
  for (int id = 700; id <= 720; ++id) ids.push_back(id);
  ids.push_back(34);
  ids.push_back(3);
  return ids;
}

Bytes Fill(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

Bytes Repeat(const Bytes& unit, std::size_t n) {
  Bytes out;
  while (out.size() < n) out.insert(out.end(), unit.begin(), unit.end());
  out.resize(n);
  return out;
}

class BadInputTest : public HandlerTest {
 protected:
  void TearDown() override {
    online::RemoveNetLink();
    HandlerTest::TearDown();
  }
  // Every payload for every id, twice in a row.
  void RunAll(const std::vector<Bytes>& payloads, bool withMatch) {
    for (int id : AllIds()) {
      for (const Bytes& payload : payloads) {
        for (int twice = 0; twice < 2; ++twice) {
          if (withMatch && !CGlobal::GameLogic) {
            // Re-create a match whenever a message ended it, so the seat handlers see one.
            CLobby::Instance().Me.ClientId = 0;
            Receive(Msg(56).I(9).I(0).I(1).I(0).I(0).D(0).I(0));
            Receive(Msg(57).I(0).I(0).I(0));
          }
          CPacket p;
          ASSERT_TRUE(p.SetReceived(static_cast<std::int32_t>(payload.size() + 8), id, payload));
          const auto start = std::chrono::steady_clock::now();
          H().OnReceive(p);
          EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << id;
          ASSERT_GE(p.Pos, 0) << id;
          ASSERT_LE(p.Pos, CCommon::MAX_BUFFER_LENGTH) << id;
        }
        ExpectModelConsistent();
        if (HasFailure()) {
          ADD_FAILURE() << "id " << id << " payload of " << payload.size() << " bytes";
          return;
        }
      }
    }
  }
  std::vector<Bytes> Payloads() {
    std::vector<Bytes> v;
    v.push_back({});                                           // nothing: every field reads as zero
    v.push_back(Fill(3, 0x7F));                                 // shorter than the first field
    v.push_back(Fill(CCommon::MAX_PAYLOAD_LENGTH, 0xFF));       // counts -1, bytes 255, NaN doubles
    v.push_back(Repeat({0xFF, 0xFF, 0xFF, 0x7F}, 64));          // huge counts in a small payload
    v.push_back(Repeat({0xFF, 0xFF, 0xFF, 0x7F}, CCommon::MAX_PAYLOAD_LENGTH));
    v.push_back(Repeat({0x00, 0x00, 0x00, 0x80}, 4096));        // INT_MIN counts
    v.push_back(Repeat({0x01, 0x00, 0x00, 0x00}, CCommon::MAX_PAYLOAD_LENGTH));  // count 1, byte 1 everywhere
    v.push_back(Repeat({0xC3, 0x28, 0xE2, 0x82, 0xF0, 0x9F, 0x98}, CCommon::MAX_PAYLOAD_LENGTH));  // broken UTF-8
    v.push_back(Repeat({'A'}, CCommon::MAX_PAYLOAD_LENGTH));  // strings without terminators
    std::mt19937 rng(12345);
    for (int i = 0; i < 4; ++i) {
      Bytes r(static_cast<std::size_t>(rng() % CCommon::MAX_PAYLOAD_LENGTH));
      for (auto& b : r) b = static_cast<std::uint8_t>(rng());
      v.push_back(r);
    }
    return v;
  }
};

TEST_F(BadInputTest, EveryIdWithoutAnyScreenOrMatch) { RunAll(Payloads(), false); }

TEST_F(BadInputTest, EveryIdInAMatchWithEveryScreenAlive) {
  online::InstallNetLink();
  FakeHome home(C);
  FakeGame game(C);
  FakeCues cues(C);
  FakeProfile profile(C);
  FakeUserInfo userInfo(C);
  FakeCoinFree coinFree(C);
  FakeMail mail(C);
  FakeCueTable cueTable(C);
  FakePanels panels(C);
  FakeResult result(C);
  FakeCueControl cue(C);
  FakeSceneLoader loader(C);
  FakePlatform platform(C);
  RunAll(Payloads(), true);
}

TEST_F(BadInputTest, HugeCountsAreBoundedByTheBuffer) {
  // A friend list of INT_MAX records fills 50; a search of INT_MAX as many as can start in the buffer.
  Receive(Msg(13).I(0x7FFFFFFF));
  EXPECT_EQ(CLobby::Instance().FriendList.size(), 50u);
  Receive(Msg(48).I(0x7FFFFFFF));
  EXPECT_LE(CLobby::Instance().FriendList.size(), 8192u / 406 + 1);
  Receive(Msg(289).I(-5));
  EXPECT_TRUE(CLobby::Instance().MailList.empty());
  // Malformed UTF-8 in a name reads as the replacement character, never as raw bytes.
  Receive(Msg(287).I(0).S("A\xC3(B\xFF", 30));
  EXPECT_EQ(CLobby::Instance().Me.RealName, "A\xEF\xBF\xBD(B\xEF\xBF\xBD");
}

}  // namespace
}  // namespace handlertest
