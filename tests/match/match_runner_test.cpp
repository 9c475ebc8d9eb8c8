// rackmoor-sim --match as a user runs it: a few seeded bot-against-bot frames end with a winner,
// the same seed prints the same bytes, and faulty options are refused.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/run_command.h"

namespace {

const std::string kTool = std::string(RACKMOOR_BINARY_DIR) + "/tools/rackmoor-sim";

using Result = testsupport::CommandResult;

Result RunTool(const std::string& args) { return testsupport::RunCommand(kTool + " " + args + " 2>&1"); }

TEST(MatchRunner, SeededFramesFinishWithAWinnerAndRepeatExactly) {
  const Result a = RunTool("--match 5 --seed 1");
  ASSERT_EQ(a.status, 0) << a.out;
  const auto j = nlohmann::json::parse(a.out);
  EXPECT_EQ(j["games"], 5);
  EXPECT_EQ(j["finished"], 5) << a.out;
  ASSERT_EQ(j["frames"].size(), 5u);
  int ends = 0;
  for (const auto& f : j["frames"]) {
    EXPECT_TRUE(f["finished"].get<bool>()) << f.dump();
    const int winner = f["winner"].get<int>();
    EXPECT_TRUE(winner == 0 || winner == 1);
    EXPECT_GT(f["shots"].get<int>(), 0);
    EXPECT_LE(f["shots"].get<int>(), 500);
    // Every finished frame ends on the 8-ball, exactly once.
    EXPECT_EQ(f["fouls"].value("Ball8Fall", 0), 1) << f.dump();
    ends += f["fouls"].value("Ball8Fall", 0);
  }
  EXPECT_EQ(j["fouls"]["Ball8Fall"], ends);
  EXPECT_EQ(RunTool("--match 5 --seed 1").out, a.out);
  EXPECT_NE(RunTool("--match 5 --seed 2").out, a.out);
}

TEST(MatchRunner, ShotLimitMarksAFrameUnfinished) {
  const Result r = RunTool("--match 2 --seed 1 --max-shots 1");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["finished"], 0);
  for (const auto& f : j["frames"]) {
    EXPECT_EQ(f["winner"], nullptr);
    EXPECT_EQ(f["stall"], "shot limit");
  }
}

// Two levels against each other: the seats take turns to break, every frame ends, and the wins
// are counted under each level (one key when a level plays itself).
TEST(MatchRunner, LevelsAlternateTheBreakAndCountWinsByLevel) {
  const Result r = RunTool("--match 4 --seed 3 --levels 5,1");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["finished"], 4) << r.out;
  EXPECT_EQ(j["levels"], nlohmann::json::array({5, 1}));
  const auto& wins = j["wins_by_level"];
  ASSERT_EQ(wins.size(), 2u) << r.out;
  EXPECT_EQ(wins["5"].get<int>() + wins["1"].get<int>(), 4);
  for (std::size_t i = 0; i < j["frames"].size(); ++i) EXPECT_EQ(j["frames"][i]["breaker"], static_cast<int>(i % 2));
  EXPECT_EQ(RunTool("--match 4 --seed 3 --levels 5,1").out, r.out);

  const auto same = nlohmann::json::parse(RunTool("--match 2 --seed 3 --levels 2,2").out);
  ASSERT_EQ(same["wins_by_level"].size(), 1u);
  EXPECT_EQ(same["wins_by_level"]["2"], 2);
}

TEST(MatchRunner, RefusesFaultyOptions) {
  for (const char* args : {"--match 0", "--match x", "--match 2 --force 1,0", "--match 2 --max-shots 0",
                           "--match 2 --levels 6,1", "--match 2 --levels 0,1", "--match 2 --levels 5",
                           "--match 2 --levels 5,1,2", "--seed 1 --levels 5,1"}) {
    const Result r = RunTool(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_NE(r.out.find("rackmoor-sim:"), std::string::npos) << args;
  }
}

}  // namespace
