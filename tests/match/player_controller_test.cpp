// Player panels: the turn timer ring, the low-time warning, the timeout, the game clock, the
// bubbles, the avatars and what UpdateInfo shows.
#include <climits>
#include <cmath>
#include <limits>

#include "panel_fixture.h"

namespace {

using matchtest::PanelTest;

TEST_F(PanelTest, TimerRingFillsDownAndTurnsRedBelowTenSeconds) {
  panel0->SetTurn(true, 30);
  panel1->SetTurn(false, 0);
  EXPECT_TRUE(panel0->Timer->ActiveSelf());
  EXPECT_FALSE(panel1->Timer->ActiveSelf());
  EXPECT_FLOAT_EQ(panel0->GetObject().Alpha, 1.0f);
  EXPECT_FLOAT_EQ(panel1->GetObject().Alpha, 0.5f);
  EXPECT_FLOAT_EQ(panel0->MaxTurnTime, 30);
  EXPECT_FLOAT_EQ(panel1->MaxTurnTime, 0);
  EXPECT_FLOAT_EQ(Fill(*panel0), 1.0f);
  EXPECT_TRUE(WarmWhite(*panel0));

  struct Checkpoint {
    float elapsed;
    float fill;
    bool red;
  } points[] = {
      {6.0f, 0.8f, false},
      {15.0f, 0.5f, false},
      {19.9f, 10.1f / 30, false},  // just above ten seconds left
      {20.1f, 9.9f / 30, true},    // just below
      {27.0f, 0.1f, true},
  };
  float at = 0;
  for (const auto& p : points) {
    engine->Advance(p.elapsed - at);
    at = p.elapsed;
    EXPECT_NEAR(Fill(*panel0), p.fill, 0.002f) << p.elapsed;
    EXPECT_EQ(Red(*panel0), p.red) << p.elapsed;
    EXPECT_TRUE(WarmWhite(*panel1));
  }
  // A new turn starts warm white and full again.
  panel0->SetTurn(true, 30);
  EXPECT_TRUE(WarmWhite(*panel0));
  EXPECT_FLOAT_EQ(Fill(*panel0), 1.0f);
  EXPECT_FALSE(panel0->IsVibrate);
}

TEST_F(PanelTest, TimerStandsStillWhileBallsMoveOrWithoutATable) {
  panel0->SetTurn(true, 30);
  engine->Advance(5);
  float left = panel0->TurnTime;
  pool->SetTableState(EPoolState::Moving);
  engine->Advance(40);
  EXPECT_FLOAT_EQ(panel0->TurnTime, left);
  EXPECT_EQ(controller.Timeouts, 0);
  pool->SetTableState(EPoolState::None);
  engine->Advance(40);
  EXPECT_FLOAT_EQ(panel0->TurnTime, left);
  pool->SetTableState(EPoolState::CueRotate);
  panel0->Pool = nullptr;  // and no table registered either
  engine->Advance(40);
  EXPECT_FLOAT_EQ(panel0->TurnTime, left);
  EXPECT_EQ(controller.Timeouts, 0);
}

TEST_F(PanelTest, LowTimeWarningVibratesAndTicksOnlyForTheLocalPlayerOncePerTurn) {
  // The computer's turn: its ring turns red, the device stays still.
  panel1->SetTurn(true, 30);
  panel0->SetTurn(false, 0);
  engine->Advance(25);
  EXPECT_TRUE(Red(*panel1));
  EXPECT_TRUE(panel1->IsVibrate);
  EXPECT_EQ(sound.Vibrations, 0);
  EXPECT_EQ(sound.Count(ESfx::SfxClock), 0);

  // The local player's turn: one vibration and one clock tick however long it lasts. The seconds
  // left appear on the ring at the same moment, not before.
  panel1->SetTurn(false, 0);
  panel0->SetTurn(true, 30);
  engine->Advance(19.9f);
  EXPECT_EQ(sound.Vibrations, 0);
  EXPECT_FALSE(panel0->TextTurnSeconds->ActiveSelf());
  engine->Advance(0.6f);
  EXPECT_EQ(sound.Vibrations, 1);
  EXPECT_EQ(sound.Count(ESfx::SfxClock), 1);
  ASSERT_TRUE(panel0->TextTurnSeconds->ActiveSelf());
  EXPECT_EQ(panel0->TextTurnSeconds->GetLabel()->Text, "10");  // 9.5 s left, counted up
  engine->Advance(5);
  EXPECT_EQ(panel0->TextTurnSeconds->GetLabel()->Text, "5");
  engine->Advance(9);
  EXPECT_EQ(sound.Vibrations, 1);
  EXPECT_EQ(sound.Count(ESfx::SfxClock), 1);

  // The next turn warns again; a new turn starts without the seconds.
  panel0->SetTurn(true, 30);
  EXPECT_FALSE(panel0->TextTurnSeconds->ActiveSelf());
  engine->Advance(21);
  EXPECT_EQ(sound.Vibrations, 2);
  EXPECT_EQ(sound.Count(ESfx::SfxClock), 2);

  // Without a sound manager the warning is still given on the ring.
  soundLink.Reset();
  panel0->SetTurn(true, 30);
  engine->Advance(21);
  EXPECT_TRUE(Red(*panel0));
  EXPECT_EQ(sound.Vibrations, 2);
}

TEST_F(PanelTest, InAMatchOnOneDeviceOnlyTheOwnSeatVibratesThoughBothSeatsShareTheId) {
  StartMatch(EPoolMode::Single2);
  panel0->UpdateInfo(Seat(0));
  panel1->UpdateInfo(Seat(1));
  ASSERT_EQ(Seat(0)->ClientId, Seat(1)->ClientId);
  EXPECT_TRUE(panel0->IsMePlayer);
  EXPECT_TRUE(panel1->IsMePlayer);  // by id both are "the user": the seat decides the warning

  panel1->SetTurn(true, 30);
  engine->Advance(21);
  EXPECT_TRUE(Red(*panel1));
  EXPECT_EQ(sound.Vibrations, 0);
  panel1->SetTurn(false, 0);
  panel0->SetTurn(true, 30);
  engine->Advance(21);
  EXPECT_EQ(sound.Vibrations, 1);
}

TEST_F(PanelTest, TimeoutPassesTheTurnOnceInLocalMatchesOnly) {
  struct Case {
    EPoolMode mode;
    int timeouts;
  } cases[] = {
      {EPoolMode::Single1, 1}, {EPoolMode::Single2, 1},  {EPoolMode::Online, 0},
      {EPoolMode::Training, 0}, {EPoolMode::Tutorial, 0},
  };
  for (const auto& c : cases) {
    controller.Timeouts = 0;
    pool->PoolMode = c.mode;
    panel0->SetTurn(true, 30);
    engine->Advance(30.5f);
    EXPECT_EQ(panel0->TurnTime, 0) << static_cast<int>(c.mode);
    EXPECT_FLOAT_EQ(Fill(*panel0), 0);
    engine->Advance(10);
    EXPECT_EQ(controller.Timeouts, c.timeouts) << static_cast<int>(c.mode);
  }
}

TEST_F(PanelTest, TimeoutHandingTheTurnOnLeavesBothRingsSane) {
  // What the match controller does: the other player's turn, a fresh ring there.
  controller.OnTimeout = [this] {
    panel0->SetTurn(false, 0);
    panel1->SetTurn(true, 30);
  };
  panel0->SetTurn(true, 30);
  engine->Advance(30.5f);
  EXPECT_EQ(controller.Timeouts, 1);
  EXPECT_FALSE(panel0->Timer->ActiveSelf());
  EXPECT_TRUE(std::isfinite(Fill(*panel0)));
  EXPECT_TRUE(panel1->IsTurn);
  EXPECT_NEAR(panel1->TurnTime, 30, 0.6f);
  engine->Advance(30);
  EXPECT_EQ(controller.Timeouts, 2);
}

TEST_F(PanelTest, BadTurnTimesGiveNoTurnClock) {
  for (float t : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    controller.Timeouts = 0;
    panel0->SetTurn(true, t);
    EXPECT_EQ(panel0->TurnTime, 0) << t;
    engine->Advance(1);
    EXPECT_EQ(controller.Timeouts, 0) << t;
    EXPECT_TRUE(std::isfinite(Fill(*panel0)));
  }
}

TEST_F(PanelTest, GameClockShowsMinutesAndSecondsAndStopsAtZero) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {
      {65, "01:05"}, {0, "00:00"}, {59.9f, "00:59"}, {600, "10:00"}, {-3, "00:00"},
      {std::numeric_limits<float>::quiet_NaN(), "00:00"},
  };
  for (const auto& c : cases) {
    panel0->StartClock(c.seconds);
    EXPECT_EQ(Text(panel0->TextGameTime), c.text) << c.seconds;
  }
  panel0->StartClock(3);
  EXPECT_TRUE(panel0->ClockActive);
  EXPECT_EQ(host::PlayingAnimation(*panel0->TimeClock), PlayerController::CLOCK_ANIMATION);
  engine->Advance(1.5f);
  EXPECT_EQ(Text(panel0->TextGameTime), "00:01");
  engine->Advance(5);
  EXPECT_EQ(panel0->GameTime, 0);
  EXPECT_EQ(Text(panel0->TextGameTime), "00:00");
  // The clock runs whatever the table does; stopping keeps the value shown.
  panel1->StartClock(100);
  pool->SetTableState(EPoolState::Moving);
  engine->Advance(10.5f);
  panel1->StopClock();
  EXPECT_EQ(host::PlayingAnimation(*panel1->TimeClock), "");
  engine->Advance(10);
  EXPECT_NEAR(panel1->GameTime, 89.5f, 0.05f);
  EXPECT_EQ(Text(panel1->TextGameTime), "01:29");
}

TEST_F(PanelTest, ChatAndEmoteBubblesShowAtOnceAndCloseAfterFourSeconds) {
  panel0->ShowChat("Wow");
  EXPECT_TRUE(panel0->PanelChat->ActiveSelf());
  EXPECT_EQ(Text(panel0->ChatText), "Wow");
  engine->Advance(3.9f);
  EXPECT_TRUE(panel0->PanelChat->ActiveSelf());
  engine->Advance(0.5f);  // the close (after 4 s) and its animation
  EXPECT_FALSE(panel0->PanelChat->ActiveSelf());

  // An emote replaces the chat bubble at once and shows only its own picture.
  panel0->ShowChat("Oops");
  panel0->ShowEmo(2);
  EXPECT_FALSE(panel0->PanelChat->ActiveSelf());
  EXPECT_TRUE(panel0->PanelEmo->ActiveSelf());
  for (int i = 0; i < PlayerController::EMO_COUNT; ++i)
    EXPECT_EQ(panel0->EmoList[static_cast<std::size_t>(i)]->ActiveSelf(), i == 2) << i;
  panel0->ShowChat("Nice shot");
  EXPECT_FALSE(panel0->PanelEmo->ActiveSelf());
  engine->Advance(4.5f);
  EXPECT_FALSE(panel0->PanelChat->ActiveSelf());
  EXPECT_FALSE(panel0->PanelEmo->ActiveSelf());

  // Closes are not cancelled: the first show's close also ends a later bubble early.
  panel1->ShowChat("Good luck!");
  engine->Advance(3);
  panel1->ShowChat("Thank!");
  engine->Advance(1.4f);
  EXPECT_FALSE(panel1->PanelChat->ActiveSelf());

  // Emote numbers from outside the range show nothing.
  for (int bad : {-1, 5, 1000, INT_MIN}) {
    panel1->ShowEmo(bad);
    EXPECT_FALSE(panel1->PanelEmo->ActiveSelf()) << bad;
  }
}

TEST_F(PanelTest, BuiltInAvatarsByIdWithOutOfRangeIdsOnThePlaceholder) {
  struct Case {
    int avatarId;
    int fbAccount;
    const char* picture;
  } cases[] = {
      {13, 0, "Avatars/avatar_4"},  {0, 0, "Avatars/avatar_1"},  {9, 0, "Avatars/avatar_10"},
      {10, 0, "Avatars/avatar_1"},  {5, 1, "Avatars/avatar_6"},  // a social account with an avatar number
      {-1, 0, "Avatars/avatar_0"},  {-7, 0, "Avatars/avatar_0"}, {INT_MIN, 0, "Avatars/avatar_0"},
      {INT_MAX, 0, "Avatars/avatar_8"},
  };
  for (const auto& c : cases) {
    Seat(1)->AvatarId = c.avatarId;
    Seat(1)->FbAccount = c.fbAccount;
    panel1->UpdateInfo(Seat(1));
    EXPECT_EQ(Picture(panel1->Avatar), c.picture) << c.avatarId;
  }
}

TEST_F(PanelTest, SocialAvatarsAreDownloadedEachRefreshAndTheOwnOneIsCached) {
  std::vector<std::string> urls;
  bool answerOk = true;
  host::SetImageDownloader([&](std::string url, auto done) {
    urls.push_back(url);
    done(answerOk, 2, 2, std::vector<std::uint8_t>(16, 255));
  });
  // The other player, a social account without an avatar number: downloaded on every refresh.
  Seat(1)->ClientId = 77;
  Seat(1)->FbAccount = 1;
  Seat(1)->AvatarId = -1;
  Seat(1)->FbId = "1234";
  panel1->UpdateInfo(Seat(1));
  engine->Frame(1.0f / 60);
  panel1->UpdateInfo(Seat(1));
  engine->Frame(1.0f / 60);
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], "https://graph.facebook.com/1234/picture?type=large");
  EXPECT_EQ(Picture(panel1->Avatar), "FbAvatar/1234");
  EXPECT_EQ(CLobby::Instance().Me.AvatarSprite, nullptr);

  // An id from the server cannot leave its path segment.
  Seat(1)->FbId = "../me?x=1";
  panel1->UpdateInfo(Seat(1));
  engine->Frame(1.0f / 60);
  EXPECT_EQ(urls.back(), "https://graph.facebook.com/%2E%2E%2Fme%3Fx%3D1/picture?type=large");

  // The signed-in user: downloaded once, cached, then shown from the cache.
  Seat(0)->FbAccount = 1;
  Seat(0)->AvatarId = -1;
  Seat(0)->FbId = "42";
  answerOk = false;  // a failed download shows what was there and caches nothing
  panel0->UpdateInfo(Seat(0));
  engine->Frame(1.0f / 60);
  EXPECT_EQ(Picture(panel0->Avatar), "Avatars/avatar_1");
  EXPECT_EQ(CLobby::Instance().Me.AvatarSprite, nullptr);
  answerOk = true;
  panel0->UpdateInfo(Seat(0));
  engine->Frame(1.0f / 60);
  EXPECT_EQ(Picture(panel0->Avatar), "FbAvatar/42");
  ASSERT_NE(CLobby::Instance().Me.AvatarSprite, nullptr);
  std::size_t before = urls.size();
  panel0->UpdateInfo(Seat(0));
  engine->Frame(1.0f / 60);
  EXPECT_EQ(urls.size(), before);
  EXPECT_EQ(Picture(panel0->Avatar), "FbAvatar/42");
}

TEST_F(PanelTest, ALateDownloadDoesNotReplaceTheAvatarOfThePlayerShownSince) {
  std::function<void(bool, int, int, std::vector<std::uint8_t>)> pending;
  host::SetImageDownloader([&](std::string, auto done) { pending = done; });
  Seat(1)->ClientId = 77;
  Seat(1)->FbAccount = 1;
  Seat(1)->AvatarId = -1;
  Seat(1)->FbId = "1234";
  panel1->UpdateInfo(Seat(1));
  Seat(1)->FbAccount = 0;
  Seat(1)->AvatarId = 3;
  panel1->UpdateInfo(Seat(1));
  ASSERT_TRUE(pending);
  pending(true, 2, 2, std::vector<std::uint8_t>(16, 255));
  engine->Frame(1.0f / 60);
  EXPECT_EQ(Picture(panel1->Avatar), "Avatars/avatar_4");
}

TEST_F(PanelTest, UpdateInfoShowsNameScoreAndTheBallsStillToPocket) {
  Seat(1)->Score = 3;
  struct Case {
    std::vector<int> balls;
    std::vector<const char*> shown;  // picture per slot, "" for a hidden slot
  } cases[] = {
      {{}, {"", "", "", "", "", "", ""}},
      {{9, 10, 15}, {"Balls/ball_9", "Balls/ball_10", "Balls/ball_15", "", "", "", ""}},
      {{8}, {"Balls/ball_8", "", "", "", "", "", ""}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {"Balls/ball_1", "Balls/ball_2", "Balls/ball_3", "Balls/ball_4",
                                     "Balls/ball_5", "Balls/ball_6", "Balls/ball_7"}},
      // Numbers from the server without a ball picture leave their slot empty.
      {{0, 16, -3, 5}, {"", "", "", "Balls/ball_5", "", "", ""}},
  };
  for (const auto& c : cases) {
    PoolSeat(1)->BallList.clear();
    for (int id : c.balls) PoolSeat(1)->BallList.emplace_back(id);
    panel1->UpdateInfo(Seat(1));
    EXPECT_EQ(Text(panel1->Name), "Bot");
    EXPECT_EQ(Text(panel1->Score), "3");
    ASSERT_EQ(panel1->BallList.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
      bool want = c.shown[i][0] != 0;
      EXPECT_EQ(panel1->BallList[i]->ActiveSelf(), want) << i;
      if (want) {
        EXPECT_EQ(Picture(panel1->BallList[i]), c.shown[i]) << i;
      }
    }
  }
  EXPECT_EQ(Text(panel0->Name), "Ann");
  panel0->UpdateInfo(nullptr);  // no seat: nothing changes
  EXPECT_EQ(Text(panel0->Name), "Ann");
}

TEST_F(PanelTest, FlagAndRankOnlyOnlineAndOnlyForAValidCountryCode) {
  Seat(1)->CountryCode = "VN";
  Seat(1)->Elo = 1500;
  panel1->UpdateInfo(Seat(1));
  EXPECT_FALSE(panel1->IconFlag->ActiveSelf());
  EXPECT_FALSE(panel1->IconRank->ActiveSelf());

  CGlobal::PoolMode = EPoolMode::Online;
  panel1->UpdateInfo(Seat(1));
  EXPECT_TRUE(panel1->IconFlag->ActiveSelf());
  EXPECT_EQ(Picture(panel1->IconFlag), "flag_VN");
  EXPECT_TRUE(panel1->IconRank->ActiveSelf());
  int level = CCommon::GetLevelByElo(1500);
  EXPECT_EQ(Picture(panel1->IconRank), "UI/rank_" + std::to_string(level));
  EXPECT_EQ(Text(panel1->IconRank->Find("Name")), CCommon::GetLevelName(level));

  Seat(1)->CountryCode = "../x";
  Seat(1)->Elo = -5;
  panel1->UpdateInfo(Seat(1));
  EXPECT_FALSE(panel1->IconFlag->ActiveSelf());
  EXPECT_EQ(Picture(panel1->IconRank), "UI/rank_9");
  EXPECT_FALSE(panel1->IconRank->Find("Name")->ActiveSelf());
}

TEST_F(PanelTest, ATapOnAPanelAsksForTheProfileOnlyOnline) {
  Seat(1)->AccountId = 555;
  panel1->UpdateInfo(Seat(1));
  engine->InputClick(engine->ScreenPositionOf(*panel1->Name));
  engine->Frame(1.0f / 60);
  EXPECT_TRUE(controller.UserInfos.empty());
  CGlobal::PoolMode = EPoolMode::Online;
  engine->InputClick(engine->ScreenPositionOf(*panel1->Name));
  engine->Frame(1.0f / 60);
  ASSERT_EQ(controller.UserInfos.size(), 1u);
  EXPECT_EQ(controller.UserInfos[0], 555);
}

}  // namespace
