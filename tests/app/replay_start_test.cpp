// `rackmoor --replay FILE` as a player starts it: a recorded frame plays on the table and ends as
// recorded, a single recorded shot takes the table's own replay set-up, and a malformed file is
// refused before anything opens, naming the byte offset.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "physics/frame_record.h"
#include "physics/pool.h"
#include "physics/shot_record.h"
#include "physics/shot_runner.h"
#include "physics/table_layout.h"
#include "support/run_command.h"
#include "support/temp_env.h"

namespace {

using testsupport::RunGame;
using testsupport::ShellQuote;

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One gentle shot (it rests within four seconds), recorded on a table of the shipped layout.
std::vector<std::uint8_t> OneShotFrame() {
  const TableLayoutResult layout = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
  EXPECT_TRUE(layout.Ok);
  CPool pool(layout.Layout);
  shot_runner::RackWithSeed(pool, 3);
  physics::FrameRecorder recorder;
  pool.ShotObserver = &recorder;
  recorder.Begin(pool);
  pool.Tick();
  shot_runner::Strike(pool, CVector3(2, 0.3, 0));
  EXPECT_TRUE(shot_runner::RunUntilShotEnds(pool));
  recorder.OnShotEnd(pool);
  return physics::EncodeFrameRecord(recorder.Frame());
}

class ReplayStartTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home.Made()); }
  // What the run printed and what its log file holds (debug lines may go to the file only).
  std::string Said(const testsupport::CommandResult& run) {
    return run.out + testsupport::ReadFile(home.Path() / "state" / "rackmoor" / "rackmoor.log");
  }
  testsupport::TempDir home{"rackmoor-replay-start"};
};

TEST_F(ReplayStartTest, ARecordedFramePlaysToTheRecordedTable) {
  const auto file = home.Path() / "frame.rkframe";
  WriteBytes(file, OneShotFrame());
  const auto run = RunGame(home.Path(), "--headless --verbose --replay " + ShellQuote(file.string()) + " --quit-after 4.5");
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
  const std::string said = Said(run);
  EXPECT_NE(said.find("a frame of 1 shots"), std::string::npos) << said;
  EXPECT_NE(said.find("1 shots played; the table matches the record"), std::string::npos) << said;
}

TEST_F(ReplayStartTest, ASingleRecordedShotUsesTheTablesOwnSetUp) {
  const auto file = home.Path() / "shot.bin";
  WriteBytes(file, EncodeRecordedShot(RecordedShot{{{0, -6, -1.47, 1}}, 30, 0}));
  const auto run = RunGame(home.Path(), "--headless --verbose --replay " + ShellQuote(file.string()) + " --quit-after 0.3");
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
  const std::string said = Said(run);
  for (const char* line : {"Length = 44", "Num ball = 1", "Id = 0 x = -6 y = -1.47 Alive = 1", "fx = 30 fy = 0"})
    EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

TEST_F(ReplayStartTest, MalformedFilesAreRefusedWithTheirByteOffset) {
  std::vector<std::uint8_t> cut = OneShotFrame();
  cut.resize(300);
  const auto file = home.Path() / "cut.rkframe";
  WriteBytes(file, cut);
  const auto run = RunGame(home.Path(), "--headless --replay " + ShellQuote(file.string()));
  EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.out;
  EXPECT_NE(run.out.find("cut.rkframe: byte offset 12: file ends inside shot 0"), std::string::npos) << run.out;

  const auto none = RunGame(home.Path(), "--headless --replay " + ShellQuote((home.Path() / "absent").string()));
  EXPECT_EQ(WEXITSTATUS(none.status), 2) << none.out;
  EXPECT_NE(none.out.find("cannot read replay file"), std::string::npos) << none.out;
}

}  // namespace
