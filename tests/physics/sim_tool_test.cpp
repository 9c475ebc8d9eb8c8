// rackmoor-sim as a user runs it: same input, same bytes; faulty input refused with a status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "physics/shot_record.h"
#include "support/run_command.h"

namespace {

const std::string kTool = std::string(RACKMOOR_BINARY_DIR) + "/tools/rackmoor-sim";

using Result = testsupport::CommandResult;

// Error output is merged into out, so the tests can look for the tool's messages there as well as
// its results.
Result RunTool(const std::string& args) { return testsupport::RunCommand(kTool + " " + args + " 2>&1"); }

std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = std::string(RACKMOOR_BINARY_DIR) + "/" + name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the tool opens the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  return path;
}

TEST(SimTool, SameInputPrintsTheSameBytes) {
  const Result a = RunTool("--seed 12 --force 55,1.5 --spin 0.2,-0.4");
  const Result b = RunTool("--seed 12 --force 55,1.5 --spin 0.2,-0.4");
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  for (const char* key : {"\"balls\":[{\"id\":0,", "\"BallsFall\":", "\"BallsInPocket\":", "\"FirstTouchId\":", "\"IsTouchBall\":",
                          "\"IsTouchCushion\":", "\"TouchCushionBalls\":", "\"steps\":", "\"seconds\":"})
    EXPECT_NE(a.out.find(key), std::string::npos) << key;
  const Result timed = RunTool("--seed 12 --force 55,1.5 --spin 0.2,-0.4 --repeat 3");
  ASSERT_EQ(timed.status, 0);
  EXPECT_NE(timed.out.find("\"us_per_shot\":"), std::string::npos);
  EXPECT_NE(timed.out.find("\"ns_per_step\":"), std::string::npos);
  // Timing varies between runs, so only the part before the repeat key is compared. The plain
  // output loses its last two characters, where its object closes and the timed one goes on.
  EXPECT_EQ(timed.out.substr(0, timed.out.find(",\"repeat\"")), a.out.substr(0, a.out.size() - 2));
}

TEST(SimTool, RecordedShotFile) {
  RecordedShot s;
  // Ball 4 stands on the same y as the cue ball and the strike has no y part, so it must be the
  // first ball touched. Ball 6 has alive flag 0 and must be listed in the tray instead of at 0, 0.
  s.Records = {{0, -7.45, -1.47, 1}, {4, 3, -1.47, 1}, {6, 0, 0, 0}};
  s.fx = 40;
  s.fy = 0;
  const auto bytes = EncodeRecordedShot(s);
  const Result ok = RunTool("--shot " + Write("shot_ok.bin", bytes));
  ASSERT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find("\"FirstTouchId\":4"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("{\"id\":6,\"x\":18.17,\"y\":-9.32,\"state\":\"Pocket\"}"), std::string::npos) << ok.out;

  // Count and two records take 52 bytes, so the third record starts at 52 and is cut after 8 of
  // its 24 bytes.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 60);
  const Result bad = RunTool("--shot " + Write("shot_cut.bin", cut));
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("byte offset 52"), std::string::npos) << bad.out;

  RecordedShot off = s;
  // 40 is a finite number in a well-formed file, so this refusal has to come from the check
  // against the table.
  off.Records[1].x = 40;
  const Result outside = RunTool("--shot " + Write("shot_off.bin", EncodeRecordedShot(off)));
  EXPECT_NE(outside.status, 0);
  EXPECT_NE(outside.out.find("lies outside the table"), std::string::npos) << outside.out;
}

TEST(SimTool, BadOptionsAreRefused) {
  for (const char* args : {"", "--seed", "--seed -3", "--seed 1 --force 70,0", "--seed 1 --force 1", "--seed 1 --spin 1,1",
                           "--seed 1 --bogus", "--shot /nonexistent/file", "--seed 1 --layout /nonexistent/layout.txt",
                           "--breaks 0", "--breaks 5 --match 2", "--breaks 5 --force 1,0", "--breaks 5 --layout /nonexistent/layout.txt"}) {
    const Result r = RunTool(args);
    EXPECT_NE(r.status, 0) << args;
    // The tool's own prefix tells a deliberate refusal from a crash or a shell error, which would
    // also give a non-zero status.
    EXPECT_NE(r.out.find("rackmoor-sim: "), std::string::npos) << args << ": " << r.out;
  }
}

// Reads the number after "key":, skipping the key plus two quotes and a colon. A missing key
// yields -1, which would satisfy the upper limits below, so the EXPECT here is what catches it.
double Field(const std::string& json, const std::string& key) {
  const auto at = json.find("\"" + key + "\":");
  EXPECT_NE(at, std::string::npos) << key << " in " << json;
  return at == std::string::npos ? -1.0 : std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// The shipped ball tuning keeps what players expect of a full-power break: the rack spreads past the
// middle of the table, on average at least one ball drops, and the cloth is still within 10 s.
TEST(SimTool, ShippedTuningBreaksOpenTheRack) {
  const Result r = RunTool("--breaks 100 --seed 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Field(r.out, "breaks"), 100);
  // Checked before the averages, because the limits on rest times are meant for breaks that came
  // to an end.
  EXPECT_EQ(Field(r.out, "unfinished"), 0);
  EXPECT_GE(Field(r.out, "pots_per_break"), 1.0);
  EXPECT_LT(Field(r.out, "max_cloth_rest_s"), 10.0);
  EXPECT_LT(Field(r.out, "mean_rest_s"), 10.0);
  EXPECT_GE(Field(r.out, "left_half_share"), 0.2);
  EXPECT_LT(Field(r.out, "leftmost_x_mean"), -7.45);  // past the head spot
  // The whole batch must repeat byte for byte, so its output may hold no timings of the machine.
  EXPECT_EQ(RunTool("--breaks 100 --seed 1").out, r.out);
}

}  // namespace
