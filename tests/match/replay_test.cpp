// Recorded frames in the real "Game" scene: the computer plays a whole frame against itself, every
// shot is recorded, the finished frame is saved, and the saved frame played back from the match
// history's entry point ends every shot on the same table bit for bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/host.h"
#include "match/game_controller.h"
#include "match/game_scene.h"
#include "match/pool_table.h"
#include "match/replay.h"
#include "model/app_links.h"
#include "model/global.h"
#include "model/lobby.h"
#include "online/pool_game.h"
#include "physics/pool.h"
#include "support/temp_env.h"

namespace {

class FrameReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.Made());
    if (const char* old = std::getenv("XDG_DATA_HOME")) oldData = old;
    ::setenv("XDG_DATA_HOME", (tmp.Path() / "data").c_str(), 1);
    host::SetLogToStderr(false);
    host::SetLogSink([this](std::string_view l) { Log += std::string(l) + "\n"; });
    CGlobal::ResetToDefaults();
    CLobby::Instance() = CLobby();
    match::SetFrameSaving(true);
    match::InstallReplayLink();
  }
  void TearDown() override {
    engine.reset();
    match::SetFrameSaving(false);
    match::RemoveReplayLink();
    CGlobal::ResetToDefaults();
    host::SetLogSink({});
    host::SetLogToStderr(true);
    if (oldData) ::setenv("XDG_DATA_HOME", oldData->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

  void StartEngine() {
    host::EngineConfig cfg;
    cfg.MaxFrameTime = 10;                // the bot's waits pass in one frame
    cfg.MaxFixedStepsPerFrame = 1 << 20;  // and no fixed step is dropped
    engine = std::make_unique<host::Engine>(cfg);
    engine->RegisterScene("Home", {{}, [](host::Scene&) {}});
    match::RegisterGameScene(*engine, {});
  }

  // The computer on both seats plays one frame to its end; the frame is saved as it ends.
  void PlayOneFrame(std::uint64_t seed) {
    CGlobal::PoolMode = EPoolMode::Single1;
    CPoolGame::CreateSingleGame(true);
    StartEngine();
    host::SeedRandom(seed);
    ASSERT_TRUE(engine->Start("Game"));
    engine->Advance(1.0f / 60);
    GameController* gc = GameController::Instance;
    ASSERT_NE(gc, nullptr);
    gc->Rules.BotPlaysEverySeat = true;
    bool over = false;
    gc->OnDecision = [&](const CShotOutcome& out) { over = over || out.GameOver; };
    gc->StartGame();
    CPool& pool = match::PoolTable::Instance->Pool();
    for (int frames = 0; !over && frames < 200000; ++frames) {
      float dt = 0.1f;
      if (pool.GetPoolState() == EPoolState::CueRotate)
        dt = std::max(gc->Bot->IsBusy() ? static_cast<float>(gc->Bot->TimeToNextStep()) : 1.0f, 1.0f / 60);
      engine->Frame(dt);
    }
    ASSERT_TRUE(over) << "the frame did not finish";
    recorded = gc->Recorder.Frame();
    gc->OnDecision = nullptr;
  }

  testsupport::TempDir tmp{"rackmoor-replay"};
  std::optional<std::string> oldData;
  std::unique_ptr<host::Engine> engine;
  physics::FrameRecord recorded;
  std::string Log;
};

TEST_F(FrameReplayTest, AFinishedFrameIsSavedAndReplaysToTheSameTableBitForBit) {
  PlayOneFrame(5);
  ASSERT_GE(recorded.Shots.size(), 2u);
  for (const auto& s : recorded.Shots) ASSERT_EQ(s.After.size(), 16u);
  const std::vector<RecordedShotRecord> finalTable = recorded.Shots.back().After;

  // Saved once, as the frame ended, and offered to the match history.
  ASSERT_NE(model::IReplayLink::Instance, nullptr);
  const std::vector<std::string> keys = model::IReplayLink::Instance->SavedFrames();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_NE(keys[0].find("-single1"), std::string::npos);
  EXPECT_TRUE(model::IReplayLink::Instance->HasRecord(keys[0]));
  EXPECT_FALSE(model::IReplayLink::Instance->HasRecord("../" + keys[0]));  // no path out of the folder

  // Played back from the history's entry point: the Game scene in Replay mode.
  ASSERT_TRUE(model::IReplayLink::Instance->PlayRecord(keys[0]));
  engine->Advance(1.0f / 60);
  ASSERT_EQ(CGlobal::PoolMode, EPoolMode::Replay);
  auto* controller = engine->FindObject(match::paths::kTable)->GetComponent<match::FrameReplayController>();
  ASSERT_NE(controller, nullptr);
  for (int i = 0; i < 100000 && !controller->Replay().Done(); ++i) engine->Frame(0.1f);
  ASSERT_TRUE(controller->Replay().Done());
  EXPECT_TRUE(controller->Replay().Matches())
      << "shot " << controller->Replay().DivergentShot() << " ball " << controller->Replay().DivergentBall();
  EXPECT_EQ(physics::FirstDifference(match::PoolTable::Instance->Pool(), finalTable), -1);
  EXPECT_NE(Log.find("the table matches the record"), std::string::npos);
}

TEST_F(FrameReplayTest, BadReplayFilesAreRefusedAndChangeNothing) {
  const auto dir = tmp.Path();
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  const auto truncated = write("cut.rkframe", std::string("RKFRAME1\x01\x00\x00\x00\x10\x00", 14));
  const auto huge = dir / "huge.rkframe";
  std::filesystem::resize_file(write("huge.rkframe", "RKFRAME1"), match::MAX_REPLAY_FILE_BYTES + 1);
  const std::string nanShot = std::string("\x00\x00\x00\x00", 4) + std::string("\x00\x00\x00\x00\x00\x00\xf8\x7f", 8) + std::string(8, '\0');
  const auto nan = write("nan.bin", nanShot);
  struct Case {
    std::filesystem::path file;
    std::string says;
  } cases[] = {
      {truncated, "byte offset 12"},
      {huge, "1048576"},  // the limit is named
      {nan, "byte offset 4: fx is not a finite number"},
      {dir, "not a regular file"},
      {dir / "missing.rkframe", "cannot read"},
  };
  for (const Case& c : cases) {
    const match::ReplayLoad load = match::LoadReplayFile(c.file);
    EXPECT_FALSE(load.Ok) << c.file;
    EXPECT_NE(load.Error.find(c.says), std::string::npos) << load.Error;
  }
  EXPECT_FALSE(match::HasPendingReplay());
  ASSERT_NE(model::IReplayLink::Instance, nullptr);
  EXPECT_FALSE(model::IReplayLink::Instance->PlayRecord("no-such-frame"));
  EXPECT_EQ(CGlobal::PoolMode, EPoolMode::Online);
}

}  // namespace
