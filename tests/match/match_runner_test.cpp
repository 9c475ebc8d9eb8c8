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

TEST(MatchRunner, RefusesFaultyOptions) {
  for (const char* args : {"--match 0", "--match x", "--match 2 --force 1,0", "--match 2 --max-shots 0"}) {
    const Result r = RunTool(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_NE(r.out.find("rackmoor-sim:"), std::string::npos) << args;
  }
}

}  // namespace
