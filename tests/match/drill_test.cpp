// Training drills on the real "Game" scene, driven as a player does: the panel's buttons and
// pointer drags on the table, or the keyboard; a saved drill reloads to the same table; a drill
// file that is not one is refused and the table stays as it was.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cmath>

#include "game_rig.h"
#include "match/drill.h"
#include "match/drill_editor.h"
#include "support/temp_env.h"

namespace {

using gamerig::GameTest;
using Mode = match::DrillEditor::EMode;

class DrillTest : public GameTest {
 protected:
  void SetUp() override {
    StartIn(EPoolMode::Training);
    editor = GetObjectComponent<match::DrillEditor>("World/DrillEdit");
    ASSERT_TRUE(editor);
    ASSERT_TRUE(dir.Made());
    editor->File = dir.Path() / "drills" / "drill.rkshot";
  }
  void Tap(double x, double y) {
    Press(Screen(x, y));
    Release(Screen(x, y));
  }
  void DragBall(double fromX, double fromY, double toX, double toY) {
    Press(Screen(fromX, fromY));
    Drag(Screen((fromX + toX) / 2, (fromY + toY) / 2));
    Drag(Screen(toX, toY));
    Release(Screen(toX, toY));
  }
  void Letter(char c, bool shift = false) {
    engine.InputLetter(c, shift);
    Frame();
  }
  void Key(host::Key k, bool shift = false) {
    engine.InputKey(k, shift);
    Frame();
  }
  // Every ball: alive flag and position, bit for bit.
  std::vector<RecordedShotRecord> Table() { return match::DrillOfTable(Pool()).Records; }

  match::DrillEditor* editor = nullptr;
  testsupport::TempDir dir{"rackmoor-drill"};
};

bool Same(const std::vector<RecordedShotRecord>& a, const std::vector<RecordedShotRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Id != b[i].Id || a[i].AliveFlag != b[i].AliveFlag || a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

TEST_F(DrillTest, MoveDragsABallAndRefusesOverlapsAndTheRail) {
  Click("Canvas/PanelTraining/ButtonMove");
  ASSERT_EQ(editor->Mode(), Mode::Move);
  // The table waits while it is being set up: no cue, no power bar.
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::None);
  for (int i = 0; i < 30; ++i) Frame();  // the power bar slides away
  EXPECT_FALSE(cue->IsVisible());
  EXPECT_FALSE(force->IsActive());

  const CVector3 from = Ball(5).Position;
  DragBall(from.x, from.y, -3.0, 2.0);
  EXPECT_NEAR(Ball(5).Position.x, -3.0, 1e-3);
  EXPECT_NEAR(Ball(5).Position.y, 2.0, 1e-3);
  EXPECT_TRUE(Ball(5).IsAlive());

  // Onto ball 5: ball 9 stays short of it, where the drag last had room.
  const CVector3 nine = Ball(9).Position;
  Press(Screen(nine.x, nine.y));
  Drag(Screen(-3.0, 2.0));
  Release(Screen(-3.0, 2.0));
  EXPECT_EQ(Ball(9).Position, nine);
  EXPECT_GT((Ball(9).Position - Ball(5).Position).magnitude(), 1.0);

  // Past the rail, into the margin: the ball stops against the cushion, on the cloth.
  DragBall(-3.0, 2.0, -3.0, 9.5);
  EXPECT_NEAR(Ball(5).Position.y, 5.68, 1e-3);
  EXPECT_TRUE(Pool().OnCloth(Ball(5).Position.x, Ball(5).Position.y));
  // Into a pocket: refused.
  EXPECT_FALSE(editor->MoveBall(5, Pool().HoleList[0].Position));

  // Move again ends the mode: aiming from where the balls now lie.
  Click("Canvas/PanelTraining/ButtonMove");
  EXPECT_EQ(editor->Mode(), Mode::None);
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  EXPECT_TRUE(cue->IsVisible());
}

TEST_F(DrillTest, RemoveTakesBallsOffAndATapOnTheTrayBringsThemBack) {
  Click("Canvas/PanelTraining/ButtonRemove");
  ASSERT_EQ(editor->Mode(), Mode::Remove);
  const CVector3 five = Ball(5).Position, nine = Ball(9).Position;
  Tap(five.x, five.y);
  Tap(nine.x, nine.y);
  EXPECT_FALSE(Ball(5).IsAlive());
  EXPECT_FALSE(Ball(9).IsAlive());
  EXPECT_EQ(Pool().ObjectPocket.BallList, (std::vector<int>{5, 9}));
  // The cue ball stays.
  Tap(Ball(0).Position.x, Ball(0).Position.y);
  EXPECT_TRUE(Ball(0).IsAlive());
  EXPECT_EQ(editor->StatusText(), match::DrillEditor::TEXT_CUE_STAYS);

  // Let them roll to their slots, then tap the tray's column where ball 5 rests.
  for (int i = 0; i < 120; ++i) Frame();
  ASSERT_EQ(Ball(5).Position.x, PocketController::ColumnX);
  Tap(Ball(5).Position.x, Ball(5).Position.y);
  EXPECT_TRUE(Ball(5).IsAlive());
  EXPECT_TRUE(Pool().OnCloth(Ball(5).Position.x, Ball(5).Position.y));
  EXPECT_FALSE(Pool().CheckOverlapBall(Ball(5)));
  // A tap on the tray's housing away from any ball brings back the last one taken off.
  Tap(18.17, -9.5 + 14);
  EXPECT_TRUE(Ball(9).IsAlive());
  EXPECT_FALSE(Pool().CheckOverlapBall(Ball(9)));
  Tap(18.17, -9.0);
  EXPECT_EQ(editor->StatusText(), match::DrillEditor::TEXT_TRAY_EMPTY);

  // Escape leaves the mode, not the scene.
  Key(host::Key::Back);
  EXPECT_EQ(editor->Mode(), Mode::None);
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  EXPECT_FALSE(Find("Canvas/HomeMarker"));
}

TEST_F(DrillTest, TheKeyboardDoesWhatThePointerDoes) {
  Letter('m');
  ASSERT_EQ(editor->Mode(), Mode::Move);
  Letter('n');  // the cue ball first
  ASSERT_EQ(editor->Selected(), 0);
  const CVector3 q = Ball(0).Position;
  Key(host::Key::Up, true);
  Key(host::Key::Left);
  EXPECT_NEAR(Ball(0).Position.x, q.x - match::DrillEditor::kNudge, 1e-9);
  EXPECT_NEAR(Ball(0).Position.y, q.y + match::DrillEditor::kNudgeShift, 1e-9);
  EXPECT_TRUE(Find("World/DrillMarker")->ActiveSelf());

  Letter('x');
  ASSERT_EQ(editor->Mode(), Mode::Remove);
  Letter('n');
  const int chosen = editor->Selected();
  ASSERT_GT(chosen, 0);
  Key(host::Key::Delete);
  EXPECT_FALSE(Ball(chosen).IsAlive());
  Letter('b');
  EXPECT_TRUE(Ball(chosen).IsAlive());

  Letter('s');
  EXPECT_EQ(editor->StatusText(), match::DrillEditor::TEXT_SAVED);
  const auto saved = Table();
  Letter('r');  // a fresh rack
  EXPECT_EQ(editor->Mode(), Mode::None);
  EXPECT_FALSE(Same(Table(), saved));
  Letter('l');
  EXPECT_EQ(editor->StatusText(), match::DrillEditor::TEXT_LOADED);
  EXPECT_TRUE(Same(Table(), saved));
}

TEST_F(DrillTest, ASavedDrillReloadsToTheSameTable) {
  Click("Canvas/PanelTraining/ButtonMove");
  const CVector3 from = Ball(3).Position;
  DragBall(from.x, from.y, 4.0, -6.0);
  Click("Canvas/PanelTraining/ButtonRemove");
  for (int id : {1, 8, 12}) Tap(Ball(id).Position.x, Ball(id).Position.y);
  Click("Canvas/PanelTraining/ButtonRemove");
  // A shot on it first: the drill is the table as it lies now, wherever the balls rolled.
  cue->SetRotate(90, false);
  Frame();
  PullAndRelease(0.3);
  ASSERT_TRUE(WaitForAiming());
  const auto before = Table();
  const auto tray = Pool().ObjectPocket.BallList;

  Click("Canvas/PanelTraining/ButtonSave");
  ASSERT_EQ(editor->StatusText(), match::DrillEditor::TEXT_SAVED);
  ASSERT_TRUE(std::filesystem::is_regular_file(editor->File));
  EXPECT_EQ(std::filesystem::file_size(editor->File), 4u + 16u * 24u + 16u);
  Click("Canvas/PanelTraining/ButtonRack");
  ASSERT_FALSE(Same(Table(), before));

  Click("Canvas/PanelTraining/ButtonLoad");
  EXPECT_EQ(editor->StatusText(), match::DrillEditor::TEXT_LOADED);
  EXPECT_TRUE(Same(Table(), before));
  // The balls off the table lie in the tray in the same order, at rest.
  EXPECT_EQ(Pool().ObjectPocket.BallList, tray);
  EXPECT_FALSE(Pool().ObjectPocket.HasBallInTransit(Pool().BallList));
  // Aiming from where the drill put the cue ball: no ball in hand.
  EXPECT_EQ(Pool().GetPoolState(), EPoolState::CueRotate);
  EXPECT_FALSE(Pool().IsFirstShoot);
  EXPECT_TRUE(cue->IsVisible());
}

void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST_F(DrillTest, AFileThatIsNoDrillIsRefusedAndTheTableStays) {
  const RecordedShot good = match::DrillOfTable(Pool());
  auto variant = [&](auto change) {
    RecordedShot s = good;
    change(s);
    return EncodeRecordedShot(s);
  };
  const std::vector<std::uint8_t> goodBytes = EncodeRecordedShot(good);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> truncated(goodBytes.begin(), goodBytes.begin() + 200);
  std::vector<std::uint8_t> trailing = goodBytes;
  trailing.push_back(0);
  std::vector<std::uint8_t> hugeCount = goodBytes;
  hugeCount[0] = 0xff, hugeCount[1] = 0xff, hugeCount[2] = 0xff, hugeCount[3] = 0x7f;
  const Case cases[] = {
      {"empty", {}},
      {"truncated inside a record", truncated},
      {"bytes after fy", trailing},
      {"count 2^31-1", hugeCount},
      {"fifteen balls", variant([](RecordedShot& s) { s.Records.pop_back(); })},
      {"a strike", variant([](RecordedShot& s) { s.fx = 30; })},
      {"NaN position", variant([](RecordedShot& s) { s.Records[4].x = std::nan(""); })},
      {"off the table", variant([](RecordedShot& s) { s.Records[4].x = 1e154; })},
      {"two balls in one place", variant([](RecordedShot& s) { s.Records[4].x = s.Records[5].x, s.Records[4].y = s.Records[5].y; })},
      {"no cue ball", variant([](RecordedShot& s) { s.Records[0].AliveFlag = 0; })},
      {"alive flag 7", variant([](RecordedShot& s) { s.Records[3].AliveFlag = 7; })},
      {"ball id 99", variant([](RecordedShot& s) { s.Records[3].Id = 99; })},
  };
  // A ball moved first, so a refused load that touched the table would show.
  ASSERT_TRUE(editor->MoveBall(0, CVector3(-10, 3, 0)));
  const auto kept = Table();
  for (const Case& c : cases) {
    WriteBytes(editor->File.parent_path().parent_path() / "bad.rkshot", c.bytes);
    EXPECT_FALSE(editor->LoadFrom(editor->File.parent_path().parent_path() / "bad.rkshot")) << c.name;
    EXPECT_EQ(editor->StatusText(), "The drill file could not be read") << c.name;
    EXPECT_TRUE(Same(Table(), kept)) << c.name;
  }
  // Not a regular file, or far too large: refused unread (a pipe would block a plain read).
  const auto fifo = dir.Path() / "pipe.rkshot";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(editor->LoadFrom(fifo));
  EXPECT_FALSE(editor->LoadFrom(dir.Path()));
  const auto huge = dir.Path() / "huge.rkshot";
  { std::ofstream(huge, std::ios::binary) << std::string(1 << 20, '\0'); }
  EXPECT_FALSE(editor->LoadFrom(huge));
  const auto link = dir.Path() / "link.rkshot";
  WriteBytes(dir.Path() / "real.rkshot", goodBytes);
  std::filesystem::create_symlink(dir.Path() / "real.rkshot", link);
  EXPECT_FALSE(editor->LoadFrom(link));
  EXPECT_TRUE(Same(Table(), kept));
  // Nothing saved yet: said so.
  EXPECT_FALSE(editor->Load());
  EXPECT_EQ(editor->StatusText(), "No drill saved yet");
}

TEST_F(DrillTest, AFailedSaveKeepsTheDrillSavedBefore) {
  ASSERT_TRUE(editor->Save());
  const auto first = Table();
  ASSERT_TRUE(editor->MoveBall(0, CVector3(-10, 3, 0)));
  // Files may not grow past 100 bytes (as a full disk would stop them): the write fails part way.
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = editor->Save();
  ::setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(editor->StatusText(), "The drill could not be saved");
  // The drill saved before is still there, whole, and no half-written file is left beside it.
  EXPECT_EQ(std::filesystem::file_size(editor->File), 404u);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(editor->File.parent_path())) ++files;
  EXPECT_EQ(files, 1);
  ASSERT_TRUE(editor->Load());
  EXPECT_TRUE(Same(Table(), first));
}

}  // namespace
