/*
 * Edits the training table by pointer and keyboard, both ending in the same operations: MoveBall,
 * RemoveBall, BringBack, Save and Load. The current mode decides what a press means, and SetMode
 * is where it changes, together with the table state, the hit area and the lit button. A drag
 * belongs to one pointer from press to release. The chosen ball is shared by both inputs, and
 * ShowMarker has to follow any change to it, to its position or to the mode.
 */
#include "match/drill_editor.h"

#include <algorithm>
#include <cmath>

#include "host/input.h"
#include "host/log.h"
#include "host/object.h"
#include "match/drill.h"
#include "physics/pool.h"

namespace match {

namespace {
// Where a ball's centre may lie: touching the cushion noses at most.
constexpr double kMinX = -14.8, kMaxX = 14.8, kMinY = -8.62, kMaxY = 5.68;
CVector3 PointerOf(const host::PointerEvent& e) { return CVector3::FromFloat(e.World.x, e.World.y, 0.0f); }
// Comparisons with NaN are false and clamping lets NaN through, so coordinates are tested before
// use.
bool Finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
void Light(host::Object* button, bool on) {
  if (!button) return;
  if (host::Picture* p = button->GetPicture()) p->Tint = on ? host::Color{1.0f, 0.85f, 0.3f, 1.0f} : host::Color{};
}
}  // namespace

void DrillEditor::Awake() {
  host::AddKeyListener(this, [this](const host::KeyEvent& k) { OnKey(k); });
  if (Marker) Marker->SetActive(false);
}

bool DrillEditor::Training() const { return Pool && Pool->PoolMode == EPoolMode::Training; }

// SetMode itself puts the table in state None, so None counts as rest only while a mode is on.
// With no mode on, the table must be aiming.
bool DrillEditor::TableAtRest() const {
  return Pool && (Pool->GetPoolState() == EPoolState::CueRotate ||
                  (mode_ != EMode::None && Pool->GetPoolState() == EPoolState::None));
}

void DrillEditor::Say(const std::string& text) {
  // The text is kept even without a label, so StatusText still reports it.
  status_ = text;
  if (Status)
    if (host::Label* l = Status->GetLabel()) l->Text = text;
}

std::filesystem::path DrillEditor::DrillFile() const { return File.empty() ? DrillPath() : File; }

void DrillEditor::ToggleMode(EMode mode) { SetMode(mode_ == mode ? EMode::None : mode); }

// Setting the current mode again does nothing. Switching straight from Move to Remove keeps the
// chosen ball and leaves the table waiting; only entering from None or returning to it changes the
// table state.
void DrillEditor::SetMode(EMode mode) {
  if (!Training() || mode == mode_) return;
  if (mode != EMode::None && !TableAtRest()) {
    Say(TEXT_WAIT);
    return;
  }
  const EMode was = mode_;
  mode_ = mode;
  // Any drag ends here. OnPointerDown ignores presses while a pointer is held, so a stale id would
  // block the new mode.
  dragging_ = -1;
  pointerId_ = -1;
  // The hit area over the table takes the presses only while a mode is on; the cue control
  // behind it has them otherwise.
  if (mode_ == EMode::None) GetObject().HitArea.reset();
  else GetObject().HitArea = host::Rect{-21, -14, 42, 26};
  Light(ButtonMove, mode_ == EMode::Move);
  Light(ButtonRemove, mode_ == EMode::Remove);
  if (mode_ == EMode::None) {
    selected_ = -1;
    ShowMarker();
    Say(TEXT_KEYS);
    // Back to aiming from wherever the balls now lie.
    if (was != EMode::None) Pool->SetTableState(EPoolState::CueRotate);
    return;
  }
  if (was == EMode::None) Pool->SetTableState(EPoolState::None);
  Say(mode_ == EMode::Move ? TEXT_MOVE : TEXT_REMOVE);
  // The chosen ball may have left the table, and ShowMarker would put the ring at its position.
  if (selected_ < 0 || !Pool->BallList[static_cast<std::size_t>(selected_)].IsAlive()) selected_ = -1;
  ShowMarker();
}

// The limit starts at the pick radius and shrinks to the best distance so far. With balls 0.6 and
// then 0.4 away the second wins, and a third at 0.5 is passed over. A point exactly 0.75 away
// still counts.
int DrillEditor::BallAt(const CVector3& p) const {
  int best = -1;
  double bestD = kPickRadius;
  for (const CBall& b : Pool->BallList) {
    if (!b.IsAlive()) continue;
    const double d = std::hypot(b.Position.x - p.x, b.Position.y - p.y);
    if (d <= bestD) {
      bestD = d;
      best = b.Id;
    }
  }
  return best;
}

// Returns the first match in tray order, not the nearest. The -1 for a miss makes BringBack choose
// the last ball.
int DrillEditor::TrayBallAt(const CVector3& p) const {
  for (int id : Pool->ObjectPocket.BallList) {
    const CBall& b = Pool->BallList[static_cast<std::size_t>(id)];
    if (std::hypot(b.Position.x - p.x, b.Position.y - p.y) <= kPickRadius) return id;
  }
  return -1;
}

// Everything is tested before the ball is touched, so a refusal leaves it where it was. It writes
// no status: a drag passes over refusals silently, while OnKey reports them.
bool DrillEditor::MoveBall(int id, const CVector3& to) {
  if (!Training() || !Pool->ValidId(id) || !Finite(to)) return false;
  CBall& b = Pool->BallList[static_cast<std::size_t>(id)];
  if (!b.IsAlive()) return false;
  const CVector3 at(to.x, to.y, 0.0);
  // The limits are inclusive because OnDrag clamps to exactly these values.
  bool free = at.x >= kMinX && at.x <= kMaxX && at.y >= kMinY && at.y <= kMaxY && Pool->OnCloth(at.x, at.y) &&
              !Pool->CheckOverlapBall(id, at);
  // A pocket is no spot: the ball would drop at the next step.
  for (const CHole& h : Pool->HoleList)
    if (std::hypot(at.x - h.Position.x, at.y - h.Position.y) < h.Radius) free = false;
  if (!free) return false;
  b.Reset();
  Pool->SetBallPosition(id, at);
  ShowMarker();
  return true;
}

bool DrillEditor::RemoveBall(int id) {
  if (!Training() || !Pool->ValidId(id) || !Pool->BallList[static_cast<std::size_t>(id)].IsAlive()) return false;
  // CheckDrill refuses a drill without ball 0 in play, so removing it would make the saved table
  // unloadable.
  if (id == 0) {
    Say(TEXT_CUE_STAYS);
    return false;
  }
  Pool->KillBall(id);
  if (selected_ == id) selected_ = -1;
  ShowMarker();
  Say(TEXT_REMOVE);
  return true;
}

int DrillEditor::BringBack(int id) {
  if (!Training()) return -1;
  auto& tray = Pool->ObjectPocket.BallList;
  if (tray.empty()) {
    Say(TEXT_TRAY_EMPTY);
    return -1;
  }
  // An id that is not in the tray falls back to the last one. With 3, 9, 5 in the tray, 9 gives 9,
  // while 12 or -1 gives 5. The empty tray is handled above because back() needs an element.
  if (id < 0 || std::find(tray.begin(), tray.end(), id) == tray.end()) id = tray.back();
  const CVector3 at = Pool->FreeSpot(id, id == 0 ? CPool::HEAD_SPOT_X : CPool::FOOT_SPOT_X);
  // The spot is tested again before anything changes, so with no room the ball stays in the tray.
  if (Pool->CheckOverlapBall(id, at)) {
    Say(TEXT_NO_ROOM);
    return -1;
  }
  Pool->RestoreBall(id, at.x, at.y);
  // Captures the id after the fallback above may have replaced it. Erasing a ball that is not in a
  // list does nothing.
  auto drop = [id](std::vector<int>& list) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); };
  drop(Pool->BallsFall);
  drop(Pool->BallsInPocket);
  Say(TEXT_REMOVE);
  return id;
}

bool DrillEditor::Save() {
  if (!Training()) return false;
  if (!TableAtRest()) {
    Say(TEXT_WAIT);
    return false;
  }
  const std::string error = SaveDrillFile(DrillFile(), *Pool);
  if (!error.empty()) {
    // The log gets the full fault with its path; the player sees a short line.
    host::Log("Drill: " + error);
    Say("The drill could not be saved");
    return false;
  }
  Say(TEXT_SAVED);
  return true;
}

bool DrillEditor::Load() { return LoadFrom(DrillFile()); }

bool DrillEditor::LoadFrom(const std::filesystem::path& file) {
  if (!Training()) return false;
  if (!TableAtRest()) {
    Say(TEXT_WAIT);
    return false;
  }
  // The file is read and checked before the mode or the table changes, so a failed load leaves
  // both as they were.
  const DrillLoad load = LoadDrillFile(file, *Pool);
  if (!load.Ok) {
    host::Log("Drill: " + load.Error);
    // rfind from position 0 tests only the beginning of the text, which LoadDrillFile words as "no
    // drill at ..." for a missing file.
    Say(load.Error.rfind("no drill", 0) == 0 ? "No drill saved yet" : "The drill file could not be read");
    return false;
  }
  // Leaving the mode drops the selection and any drag before the balls are replaced. It also
  // writes the key hint, so the loaded message has to come last.
  SetMode(EMode::None);
  ApplyDrill(*Pool, load.Drill);
  Say(TEXT_LOADED);
  return true;
}

void DrillEditor::Select(int id) {
  selected_ = Pool && Pool->ValidId(id) && Pool->BallList[static_cast<std::size_t>(id)].IsAlive() ? id : -1;
  ShowMarker();
}

void DrillEditor::SelectNext(int step) {
  if (!Pool) return;
  const int n = Pool->BallCount();
  int id = selected_;
  for (int i = 0; i < n; ++i) {
    // The double modulo wraps both ways: with 16 balls, 15 + 1 gives 0, and 0 - 1 gives -1, then
    // 15. At most one full round is made, so with no ball alive the selection stays as it is.
    id = ((id + step) % n + n) % n;
    if (Pool->BallList[static_cast<std::size_t>(id)].IsAlive()) {
      Select(id);
      return;
    }
  }
}

void DrillEditor::ShowMarker() {
  if (!Marker) return;
  const bool shown = mode_ != EMode::None && selected_ >= 0;
  Marker->SetActive(shown);
  if (!shown) return;
  const CVector3& p = Pool->BallList[static_cast<std::size_t>(selected_)].Position;
  Marker->Position.x = static_cast<float>(p.x);
  Marker->Position.y = static_cast<float>(p.y);
}

void DrillEditor::OnPointerDown(const host::PointerEvent& e) {
  // A second finger is ignored while the first holds a ball.
  if (mode_ == EMode::None || !Training() || pointerId_ >= 0) return;
  const CVector3 p = PointerOf(e);
  if (!Finite(p)) return;
  if (mode_ == EMode::Remove) {
    // The tray side is tested first. A tap there that hits no ball still brings back the last one.
    if (p.x >= kTrayX) {
      BringBack(TrayBallAt(p));
      return;
    }
    if (const int id = BallAt(p); id >= 0) RemoveBall(id);
    return;
  }
  const int id = BallAt(p);
  if (id < 0) return;
  pointerId_ = e.PointerId;
  dragging_ = id;
  Select(id);
}

void DrillEditor::OnDrag(const host::PointerEvent& e) {
  if (mode_ != EMode::Move || dragging_ < 0 || e.PointerId != pointerId_) return;
  const CVector3 p = PointerOf(e);
  if (!Finite(p)) return;
  // Dragged past a rail, the ball stops at the cushion; onto another ball, it stays where it was.
  MoveBall(dragging_, CVector3(std::clamp(p.x, kMinX, kMaxX), std::clamp(p.y, kMinY, kMaxY), 0.0));
}

void DrillEditor::OnPointerUp(const host::PointerEvent& e) {
  if (e.PointerId != pointerId_) return;
  pointerId_ = -1;
  dragging_ = -1;
}

void DrillEditor::OnKey(const host::KeyEvent& k) {
  if (!Training()) return;
  if (k.Code == host::Key::Letter) {
    switch (k.Letter) {
      case 'm': ToggleMode(EMode::Move); break;
      case 'x': ToggleMode(EMode::Remove); break;
      case 's': Save(); break;
      case 'l': Load(); break;
      case 'r':
        SetMode(EMode::None);
        // Calling an empty std::function throws, so the hook is tested.
        if (OnRack) OnRack();
        break;
      case 'n':
        if (mode_ != EMode::None) SelectNext(k.Shift ? -1 : 1);
        break;
      case 'b':
        if (mode_ == EMode::Remove) BringBack();
        break;
      default: break;
    }
    return;
  }
  // Past this point a ball is chosen, so indexing the ball list with it is valid.
  if (mode_ == EMode::None || selected_ < 0) return;
  if (mode_ == EMode::Remove && (k.Code == host::Key::Delete || k.Code == host::Key::Enter)) {
    RemoveBall(selected_);
    return;
  }
  if (mode_ != EMode::Move) return;
  const double step = k.Shift ? kNudgeShift : kNudge;
  CVector3 to = Pool->BallList[static_cast<std::size_t>(selected_)].Position;
  if (k.Code == host::Key::Left) to.x -= step;
  else if (k.Code == host::Key::Right) to.x += step;
  else if (k.Code == host::Key::Up) to.y += step;
  else if (k.Code == host::Key::Down) to.y -= step;
  else return;
  // Unlike a drag, a nudge is not clamped: from y = 5.6 a step of 0.1 gives 5.7, beyond 5.68, and
  // the ball stays put.
  if (!MoveBall(selected_, to)) Say(TEXT_NO_ROOM);
}

}  // namespace match
