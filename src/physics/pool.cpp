/*
 * Runs the table from rack to rack: the constructor copies the layout, Reset racks for the mode,
 * Shoot pushes ball 0, and FixedUpdate steps the balls until the shot is over and tells Listener.
 * Captures during those steps fill BallsFall, which the CheckBallFall family and the restore
 * methods read until the next strike clears it. Shoot does not set PoolState itself; the end of a
 * shot is reported only from the Moving state. Methods that place balls end in SyncViews, so
 * attached pictures follow the simulation without feeding back into it.
 */
#include "physics/pool.h"

#include <algorithm>
#include <cmath>

#include "physics/ball_groups.h"
#include "physics/common_geometry.h"
#include "physics/integration.h"
#include "physics/log.h"


CPool::CPool(const TableLayout& layout, int ballCount) {
  const int n = std::clamp(ballCount, BALL_COUNT, MAX_BALL_COUNT);
  BallList.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    CBall& b = BallList[static_cast<std::size_t>(i)];
    // Balls beyond the layout's own borrow the physics constants of its last ball; they get no
    // position here.
    const std::size_t src = static_cast<std::size_t>(std::min(i, TableLayout::kBallCount - 1));
    const auto& t = layout.Balls[src];
    b.Id = i;
    b.Friction = t.Friction;
    b.ThresholdVelocity = t.ThresholdVelocity;
    b.Bouncing = t.Bouncing;
    b.Inertial = t.Inertial;
    b.DeltaTime = CurrentDeltaTime;
    // Scene placement of the ball's component.
    if (i < TableLayout::kBallCount) {
      const auto& p = layout.FreeLayout[static_cast<std::size_t>(i)];
      b.Position = CVector3::FromFloat(p.x, p.y);
    }
  }
  ballViews_.assign(static_cast<std::size_t>(n), nullptr);
  for (int i = 0; i < EDGE_COUNT; ++i) {
    const auto& e = layout.Edges[static_cast<std::size_t>(i)];
    EdgeList[static_cast<std::size_t>(i)] = CVector3::FromFloat(e.x, e.y);
  }
  for (int i = 0; i < HOLE_COUNT; ++i) {
    const auto& h = layout.Holes[static_cast<std::size_t>(i)];
    CHole& hole = HoleList[static_cast<std::size_t>(i)];
    hole.Id = i;
    hole.Radius = h.Radius;
    hole.Position = CVector3::FromFloat(h.x, h.y);
  }
  // The lambda holds this table's address, so it must not be called after the table is gone.
  RackRandom = [this](int min, int max) { return defaultRandom_.Range(min, max); };
  BuildDerivedGeometry();
}

CPool::~CPool() = default;

void CPool::Start() {
  if (PoolMode == EPoolMode::Replay) {
    // Without an asset a whole recorded frame is played (FrameReplay lays out its own balls).
    if (!DataAsset.empty()) StartReplay();
  } else if (PoolMode != EPoolMode::Tutorial) {
    // Tutorial mode is left out, so its PositionList stays as it was; the other non-replay modes
    // rebuild the list from where the balls lie now.
    PositionList.clear();
    for (const CBall& b : BallList) PositionList.push_back(b.Position);
  }
  BuildDerivedGeometry();
  SyncViews();
}

// ---------------------------------------------------------------------------------------------
// Simulation loop and table state

void CPool::FixedUpdate() {
  // The delta time may have been changed since the last tick, for instance for a strike. Going
  // through the setter brings each ball's own copy back in line before anything moves.
  if (CurrentDeltaTime != FIXED_STEP) SetCurrentDeltaTime(FIXED_STEP);
  // A settled table (every ball left as it was by the last step at rest) would not change in this
  // step either: no ball moves, none is captured.
  const bool settled = physics::AllSettled(BallList);
  const bool anyMoving = !settled && HasBallMoving();
  // The shot is over only when all three fail: nothing moves, the state is Moving, and no potted
  // ball is still on its way in the tray. A table at rest in another state keeps ticking here.
  if (anyMoving || PoolState != EPoolState::Moving || ObjectPocket.HasBallInTransit(BallList)) {
    // At rest the pass only captures, and only a ball in play inside a pocket radius, which the
    // full pass then handles; otherwise one sweep clears the contact flags and steps the balls.
    if (!settled && (anyMoving || !physics::StepRestingTable(BallList, geometry_, HoleList))) {
      CollisionPass<true>(anyMoving);
      physics::StepBalls(BallList);
    }
    // Counts settled ticks too, although they skip the pass and the step, so the count since the
    // strike does not depend on that shortcut.
    ++StepCount;
  } else {
    // Before the listener is told, so the rules judge a table with every ball in play on the
    // cloth.
    RespotBallsOffCloth();
    // The state goes to None first, so a state the listener sets in its callback stands. The two
    // first-shot flags are cleared after the callback, so the listener can still tell that this
    // was the opening shot.
    SetTableState(EPoolState::None);
    if (Listener) Listener->OnActionFinish(EActionType::Shoot);
    IsFirstShoot = false;
    IsFirstFall = false;
  }
}

void CPool::Shoot(const CVector3& Force) {
  // The impulse may come from the network: a non-finite one would keep the balls moving forever,
  // and one above the top speed would let the ball skip contacts within a step.
  CVector3 F(Force.x, Force.y, 0.0);
  if (!std::isfinite(F.x) || !std::isfinite(F.y)) F = CVector3::zero;
  // Before the cap: a replay passes the same impulse through the same cap.
  if (ShotObserver) ShotObserver->OnShoot(*this, F);
  const double speed = F.magnitude();
  if (speed > MAX_SHOT_SPEED) F = F * (MAX_SHOT_SPEED / speed);
  // What the last shot did is forgotten here and not when it ended, so the rules can query it
  // between shots. BallsInPocket is left alone: it gathers over the whole frame until Reset.
  StepCount = 0;
  BallList[0].AddForce(F);
  BallsFall.clear();
  IsTouchBall = false;
  IsTouchCushion = false;
  TouchCushionBalls.clear();
  FirstTouchId = -1;
  if (View) View->AppendDebugText("\nx = " + FormatDouble(Force.x) + "\ny = " + FormatDouble(Force.y));
}

bool CPool::HasBallMoving() const {
  for (const CBall& b : BallList)
    if (b.IsMoving()) return true;
  return false;
}

void CPool::SetTableState(EPoolState state) {
  PoolState = state;
  // These two states only hide the controls. Any other state prepares a new strike, with cue, spin
  // and force back at their start.
  if (state == EPoolState::None || state == EPoolState::Moving) {
    HideCue();
    HideHand();
    HideForceBar();
    return;
  }
  ResetCue();
  ResetSpin();
  ResetForce();
  // The hand marks ball in hand: on the opening shot or after a foul.
  if (IsFirstShoot || IsShootFoul) ShowHand();
  else HideHand();
  if (PoolMode != EPoolMode::Tutorial) {
    // In Online and Single1 the bar appears only on the local player's turn, and with no listener
    // it stays hidden; the other modes show it for whoever is shooting.
    const bool sharedOrLocal = (PoolMode != EPoolMode::Online && PoolMode != EPoolMode::Single1) ||
                               (Listener && Listener->IsLocalPlayerTurn());
    if (sharedOrLocal) ShowForceBar(false);
  }
}

void CPool::SetCurrentDeltaTime(float dt) {
  CurrentDeltaTime = dt;
  for (CBall& b : BallList) b.DeltaTime = dt;
}

namespace {
bool Contains(const std::vector<int>& list, int Id) { return std::find(list.begin(), list.end(), Id) != list.end(); }
}  // namespace

bool CPool::CheckBallFall(int Id) const { return Contains(BallsFall, Id); }

bool CPool::HasBallFall() const {
  // Ball 0 does not count: a shot that pots only the cue ball returns false.
  return std::any_of(BallsFall.begin(), BallsFall.end(), [](int id) { return id != 0; });
}

bool CPool::HasBallFallNice() const {
  // With an open group any ball but ball 0 is a good one; otherwise at least one fallen ball must
  // belong to the target group.
  if (TargetId == physics::kGroupOpen) return HasBallFall();
  return std::any_of(BallsFall.begin(), BallsFall.end(), [this](int id) { return physics::InGroup(id, TargetId); });
}

bool CPool::CheckBallInPocket(int Id) const { return Contains(BallsInPocket, Id); }

// Shared by the restore methods. It chooses no place on the cloth, so the caller must set a
// position afterwards.
void CPool::PutBackInPlay(CBall& b) {
  b.SetAlive();
  b.Reset();
  b.SetActive(true);
  ObjectPocket.RemoveBall(b);
}

void CPool::RestoreBall0() {
  CBall& b = BallList[0];
  // Acts only if ball 0 fell in the latest shot and is still out of play, so a second call does
  // nothing.
  if (!CheckBallFall(0) || b.IsAlive()) return;
  PutBackInPlay(b);
  double x = 0.0;
  for (;;) {
    b.SetPosition(CVector3(x, CENTER_Y, 0.0));
    // Walks towards -x in steps of 0.1 until clear. With one ball sitting on the start point, ball
    // 0 ends near x = -1.1, because a gap of 1.0 or less still overlaps. If the walk reaches -14,
    // the last point tried is kept even when covered.
    if (!CheckOverlapBall(b)) break;
    const double next = x - 0.1;
    if (!(next > -14.0)) break;
    x = next;
  }
  SyncViews();
}

void CPool::RestoreBall8() {
  CBall& b = BallList[8];
  if (!CheckBallFall(8) || b.IsAlive()) return;
  PutBackInPlay(b);
  double x = FOOT_SPOT_X;
  // The same walk as in RestoreBall0, but from the foot spot towards +x, with 14 as its limit.
  for (;;) {
    b.SetPosition(CVector3(x, CENTER_Y, 0.0));
    if (!CheckOverlapBall(b)) break;
    const double next = x + 0.1;
    if (!(next < 14.0)) break;
    x = next;
  }
  SyncViews();
}

void CPool::RestoreBall(int Id, double x0, double y0) {
  // Refuses bad ids and non-finite coordinates, but does not test for overlap: the caller must
  // pick a free point. A ball already in play is not moved.
  if (!ValidId(Id) || !std::isfinite(x0) || !std::isfinite(y0)) return;
  CBall& b = BallList[static_cast<std::size_t>(Id)];
  if (b.IsAlive()) return;
  PutBackInPlay(b);
  b.SetPosition(CVector3(x0, y0, 0.0));
  SyncViews();
}

void CPool::RespotBallsOffCloth() {
  for (CBall& b : BallList) {
    if (!b.IsAlive() || OnCloth(b.Position.x, b.Position.y)) continue;
    physics::Log("Ball " + std::to_string(b.Id) + " left the table; put back on the cloth");
    b.Reset();
    // Balls are placed one at a time in list order, so each search already sees the balls put back
    // before it.
    const CVector3 at = FreeSpot(b.Id, b.Id == 0 ? HEAD_SPOT_X : FOOT_SPOT_X);
    b.SetPosition(at);
  }
  SyncViews();
}

CVector3 CPool::FreeSpot(int Id, double fromX) const {
  // Along the long centre line from the spot towards the nearer end rail, then the other way,
  // then on lines either side of it: the first point on the cloth that no ball covers.
  const double towardsEnd = fromX >= 0.0 ? 1.0 : -1.0;
  // Tries the centre line first, then lines ever further out, each in both directions from fromX,
  // so the result is the same for the same table.
  for (double dy : {0.0, 1.5, -1.5, 3.0, -3.0, 4.5, -4.5, 6.0, -6.0}) {
    for (double dir : {towardsEnd, -towardsEnd}) {
      for (double x = fromX; x > -14.8 && x < 14.8; x += 0.1 * dir) {
        const CVector3 p(x, CENTER_Y + dy, 0.0);
        // The height is constant along a line, so one point off the cloth rules out the whole
        // line.
        if (p.y > 5.68 || p.y < -8.62) break;
        if (!CheckOverlapBall(Id, p)) return p;
      }
    }
  }
  return CVector3(fromX, CENTER_Y, 0.0);  // a full table: nowhere is free, the spot it is
}

// Takes a ball out of play without a pocket: it starts at the tray's entry, whereas PlaceInTray
// puts it straight into its resting slot. BallsFall and BallsInPocket are not touched.
void CPool::KillBall(int Id) {
  if (!ValidId(Id)) return;
  CBall& b = BallList[static_cast<std::size_t>(Id)];
  ObjectPocket.AddBall(b);
  b.Reset();
  b.HideShadowLight();
  b.SetState(BallState::Pocket);
  b.SetPosition(CVector3(PocketController::EntryX, PocketController::EntryY, PocketController::Depth));
  SyncViews();
}

void CPool::PlaceInTray(int Id) {
  if (!ValidId(Id)) return;
  CBall& b = BallList[static_cast<std::size_t>(Id)];
  // Removed before the size is read, so a ball already in the tray does not count itself. With
  // three others listed, slot is 3 and the ball rests at y = 3 + SlotOffset.
  ObjectPocket.RemoveBall(b);
  const double slot = static_cast<double>(ObjectPocket.BallList.size());
  ObjectPocket.AddBall(b);
  b.Reset();
  b.HideShadowLight();
  b.SetState(BallState::Pocket);
  // The column holds fifteen; a sixteenth waits in the channel where the rolling tray stops it.
  if (slot >= PocketController::ColumnSlots)
    b.SetAllPosition(CVector3(PocketController::OverflowStopX, PocketController::EntryY, PocketController::Depth));
  else
    b.SetAllPosition(CVector3(PocketController::ColumnX, slot + PocketController::SlotOffset, PocketController::Depth));
  SyncViews();
}

bool CPool::CheckOverlapBall(const CBall& BallCheck) const {
  // Centres exactly 1.0 apart, two balls just touching, count as overlapping. Balls out of play
  // are ignored, and the ball itself is skipped by address.
  for (const CBall& b : BallList)
    if (&b != &BallCheck && b.IsAlive() && (b.Position - BallCheck.Position).magnitude() <= 1.0) return true;
  return false;
}

// Tests a point before the ball is moved there, so the ball is skipped by Id and its present
// position plays no part.
bool CPool::CheckOverlapBall(int Id, const CVector3& Position) const {
  for (const CBall& b : BallList)
    if (b.Id != Id && b.IsAlive() && (b.Position - Position).magnitude() <= 1.0) return true;
  return false;
}

void CPool::Reset() {
  switch (PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
    case EPoolMode::Training:
      InitBall8();
      SetTableState(EPoolState::CueRotate);
      break;
    case EPoolMode::Arcade:
      InitBallFree();
      SetTableState(EPoolState::CueRotate);
      break;
    case EPoolMode::Online:
      InitBall8();
      // Online racks with the controls hidden; they appear once a later call sets an aiming state.
      SetTableState(EPoolState::None);
      break;
    case EPoolMode::Tutorial:
      InitBallTutorial();
      SetTableState(EPoolState::CueRotate);
      break;
    // A replay racks nothing and keeps its table state, but the frame bookkeeping below is still
    // cleared.
    case EPoolMode::Replay:
      break;
  }
  IsFirstShoot = true;
  IsFirstFall = false;
  TargetId = -1;
  ObjectPocket.Reset();
  ResetForce();
  BallsFall.clear();
  BallsInPocket.clear();
  // Told only after the flags and lists are cleared, so the listener starts from an empty frame.
  if (Listener) Listener->OnActionFinish(EActionType::Init);
  PlaySound(EPoolSound::Rack, 1.0);
  SyncViews();
}

void CPool::ShowCue() {
  if (ObjectCue) ObjectCue->SetVisible(true);
}
void CPool::HideCue() {
  if (ObjectCue) ObjectCue->SetVisible(false);
}
void CPool::ResetCue() {
  if (!ObjectCue) return;
  ObjectCue->SetVisible(true);
  ObjectCue->Reset();
}
void CPool::ResetSpin() {
  if (ObjectSpin) ObjectSpin->Reset();
  // Cleared even when no spin control is attached.
  IsBall0Curve = false;
}
void CPool::ResetForce() {
  if (ObjectForce) ObjectForce->Reset();
}
void CPool::ShowHand() {
  if (View) View->ShowHand(BallList[0].Position + CVector3(0.63, -0.38, -2.0));
}
void CPool::HideHand() {
  if (View) View->HideHand();
}
void CPool::ShowForceBar(bool IsTutorial) {
  if (!ObjectForce) return;
  ObjectForce->SetActive(true);
  ObjectForce->PlayShowAnimation();
  ObjectForce->ShowForce(IsTutorial);
}
void CPool::HideForceBar() {
  if (ObjectForce && ObjectForce->IsActive()) ObjectForce->PlayHideAnimation();
}
void CPool::ShowGuide() {
  if (View) View->SetGuideVisible(true);
}
void CPool::HideGuide() {
  if (View) View->SetGuideVisible(false);
}

void CPool::ShowFxMiss(const std::vector<std::string>& Content, double x, double y) {
  if (!View || Content.empty()) return;
  // i indexes Content directly, so this relies on RandomNumber leaving out its upper bound.
  const int i = CCommon::RandomNumber(0, static_cast<int>(Content.size()));
  View->ShowTextFx(EPoolTextFx::Miss, Content[static_cast<std::size_t>(i)], x, y + 1.5);
}
void CPool::ShowFxWinHole(const std::vector<std::string>& Content, double x, double y) {
  if (!View || Content.empty()) return;
  const int i = CCommon::RandomNumber(0, static_cast<int>(Content.size()));
  View->ShowTextFx(EPoolTextFx::WinHole, Content[static_cast<std::size_t>(i)], x, y);
}
void CPool::ShowFxFlyingText(const std::string& Content) {
  if (View) View->ShowTextFx(EPoolTextFx::FlyingText, Content, 0.0, -4.0);
}

void CPool::CopyStateFrom(const CPool& o) {
  if (&o == this) return;
  State() = o.State();
  // Every picture learns the copied state at the next sync.
  for (CBall& b : BallList) b.PendingView = CBall::kViewAll;
  // The copied state may hold a different number of balls. Views belong to this table and stay
  // attached by Id; new entries start null, and entries past the end are dropped.
  if (ballViews_.size() != BallList.size()) {
    ballViews_.resize(BallList.size(), nullptr);
    hasBallViews_ = std::any_of(ballViews_.begin(), ballViews_.end(), [](IBallView* v) { return v != nullptr; });
  }
  SyncViews();
}

void CPool::SetBallView(int Id, IBallView* view) {
  if (!ValidId(Id)) return;
  ballViews_[static_cast<std::size_t>(Id)] = view;
  // Recomputed from the whole list, because a null view detaches and may have been the last one.
  hasBallViews_ = std::any_of(ballViews_.begin(), ballViews_.end(), [](IBallView* v) { return v != nullptr; });
  BallList[static_cast<std::size_t>(Id)].PendingView = CBall::kViewAll;
  SyncViews();
}

IBallView* CPool::GetBallView(int Id) const { return ValidId(Id) ? ballViews_[static_cast<std::size_t>(Id)] : nullptr; }

void CPool::SyncViewsNow() {
  for (std::size_t i = 0; i < BallList.size(); ++i) {
    CBall& b = BallList[i];
    IBallView* v = ballViews_[i];
    if (v && b.PendingView) b.ApplyPendingView(*v);
  }
}

void CPool::UpdateFrame(float time, float fixedTime, float frameTime) {
  // Pending changes reach the views first, so the per-frame update works on pictures that are up
  // to date.
  SyncViews();
  for (std::size_t i = 0; i < BallList.size(); ++i)
    if (IBallView* v = ballViews_[i]) BallList[i].UpdateFrame(*v, time, fixedTime, frameTime);
}
