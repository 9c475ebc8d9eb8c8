// The spin control (target clamp, angle, marker animation, tap to close, the turn gate) and the
// power bar (dead zone, charge and shot ratio, knob and segments, the cue sounds, gating).
#include <cmath>

#include "rig.h"

namespace {

using rig::ControlsTest;

// --- spin ---

TEST_F(ControlsTest, SpinAngleIsMeasuredFromStraightUpCounterClockwise) {
  struct Case {
    double x, y, angle, ratio;
  };
  for (const Case& c : {Case{0, 1, 0, 1}, Case{-1, 0, 90, 1}, Case{1, 0, -90, 1}, Case{0, -1, 180, 1},
                        Case{0, 0, 0, 0}, Case{-0.3, -0.3, 135, std::sqrt(0.18)}}) {
    spin->SetSpinTarget({c.x, c.y});
    EXPECT_NEAR(spin->GetAngle(), c.angle, 1e-4) << c.x << "," << c.y;
    EXPECT_NEAR(spin->GetRatio(), c.ratio, 1e-12);
  }
}

TEST_F(ControlsTest, SpinTargetStaysInTheUnitDiscAndBrokenValuesAreIgnored) {
  spin->SetSpinTarget({3, 4});
  EXPECT_NEAR(spin->GetSpinTarget().x, 0.6, 1e-12);
  EXPECT_NEAR(spin->GetSpinTarget().y, 0.8, 1e-12);
  spin->SetSpinTarget({std::nan(""), 0});
  spin->SetSpinTarget({0, INFINITY});
  EXPECT_NEAR(spin->GetSpinTarget().x, 0.6, 1e-12);
}

TEST_F(ControlsTest, SmallMarkerJumpsAndBigMarkerArrivesInATenthOfASecond) {
  spin->ShowPanelSpin();
  spin->SetSpinTarget({1, 0});
  EXPECT_FLOAT_EQ(spin->PointerSmall->Position.x, static_cast<float>(spin->SmallSpinRadius + 0.1));
  EXPECT_FLOAT_EQ(spin->PointerSmall->Position.y, 9.5f);
  engine.Advance(0.05f, 1.0f / 120);
  EXPECT_GT(spin->Pointer->Position.x, 0.3 * spin->BigSpinRadius);
  EXPECT_LT(spin->Pointer->Position.x, 0.7 * spin->BigSpinRadius);
  engine.Advance(0.06f, 1.0f / 120);
  // Arrived (within the animation's stopping distance of 0.0001), and it stays there.
  EXPECT_NEAR(spin->Pointer->Position.x, spin->BigSpinRadius, spin->BigSpinRadius * 1e-4);
  EXPECT_NEAR(spin->Spin.x, 1.0, 1e-4);
  engine.Advance(0.5f, 1.0f / 120);
  EXPECT_NEAR(spin->Spin.x, 1.0, 1e-4);
  spin->Reset();
  EXPECT_EQ(spin->GetSpinTarget(), CVector2::zero);
  EXPECT_FLOAT_EQ(spin->PointerSmall->Position.x, 0.1f);
  EXPECT_FLOAT_EQ(spin->Pointer->Position.x, 0.0f);
}

TEST_F(ControlsTest, SpinDragOfSevenUnitsIsClampedToTheEdgeAndRelayed) {
  spin->ShowPanelSpin();
  Press(Screen(0, -1.47));
  Drag(Screen(7, -1.47));
  EXPECT_NEAR(spin->GetSpinTarget().x, 1.0, 1e-4);
  EXPECT_NEAR(spin->GetSpinTarget().y, 0.0, 1e-4);
  EXPECT_EQ(match.Count("spin"), 1);
  Drag(Screen(0, -1.47 - 1.75));  // half a radius below the press point
  EXPECT_NEAR(spin->GetSpinTarget().x, 0.0, 1e-5);
  EXPECT_NEAR(spin->GetSpinTarget().y, -0.5, 1e-5);
  Release(Screen(0, -1.47 - 1.75));
  EXPECT_TRUE(spin->IsPanelShown());  // a drag does not close it
  // The next press starts from the chosen spin.
  Press(Screen(3, 3));
  Drag(Screen(3, 3 + 1.75));
  EXPECT_NEAR(spin->GetSpinTarget().y, 0.0, 1e-5);
}

TEST_F(ControlsTest, TapOnTheSpinPanelClosesIt) {
  spin->TweenSpinShow = nullptr;
  spin->ShowPanelSpin();
  ASSERT_TRUE(spin->IsPanelShown());
  Press(Screen(2, 2));
  Release(Screen(2, 2));
  EXPECT_FALSE(spin->Pointer->ActiveSelf());
  EXPECT_FALSE(spin->IsPanelShown());
  EXPECT_EQ(spin->GetSpinTarget(), CVector2::zero);
}

TEST_F(ControlsTest, SpinPanelOpensOnlyForTheLocalPlayerAgainstTheComputerAndOnline) {
  match.LocalTurn = false;
  for (EPoolMode mode : {EPoolMode::Single1, EPoolMode::Online}) {
    pool->PoolMode = mode;
    spin->ShowPanelSpin();
    EXPECT_FALSE(spin->IsPanelShown());
  }
  for (EPoolMode mode : {EPoolMode::Single2, EPoolMode::Training}) {
    pool->PoolMode = mode;
    spin->ShowPanelSpin();
    EXPECT_TRUE(spin->IsPanelShown());
    spin->Hide();
  }
}

TEST_F(ControlsTest, SecondFingerOnTheSpinPanelIsIgnored) {
  spin->ShowPanelSpin();
  Press(Screen(0, -1.47), 1);
  Press(Screen(5, -1.47), 2);
  Drag(Screen(5, 2), 2);
  EXPECT_EQ(spin->GetSpinTarget(), CVector2::zero);
  Drag(Screen(1.75, -1.47), 1);
  EXPECT_NEAR(spin->GetSpinTarget().x, 0.5, 1e-5);
}

// --- power bar ---

TEST_F(ControlsTest, KnobAndSegmentsFollowThePower) {
  force->UpdateObjectPower(0);
  EXPECT_FLOAT_EQ(force->ObjectPower->Position.y, -15.0f);
  EXPECT_EQ(force->LitSegment(), -1);
  force->UpdateObjectPower(1);
  EXPECT_FLOAT_EQ(force->ObjectPower->Position.y, -340.0f);
  EXPECT_EQ(force->LitSegment(), 2);
  const double mn = force->MinDistance, mx = force->MaxDistance, c = (mx - mn) / 3;
  struct Case {
    double pixels;
    int segment;
  };
  for (const Case& k : {Case{mn * 0.5, -1}, Case{mn, 0}, Case{mn + c * 0.5, 0}, Case{mn + c * 1.5, 1},
                        Case{mn + c * 2.5, 2}, Case{mx, 2}}) {
    force->UpdateObjectPower(k.pixels / mx);
    EXPECT_EQ(force->LitSegment(), k.segment) << k.pixels;
  }
}

TEST_F(ControlsTest, DragInTheDeadZoneMovesTheKnobButNotTheCue) {
  Rack();
  Press(BarScreen());
  Drag(BarScreen(static_cast<float>(force->MinDistance * 0.5)));
  EXPECT_NEAR(force->ObjectPower->Position.y, -15 - 325 * force->MinDistance * 0.5 / force->MaxDistance, 1e-3);
  EXPECT_EQ(cue->ChargeTarget, 0.0);
  EXPECT_EQ(match.Count("charge"), 0);
  // Past the dead zone the charge starts from 0 at MinDistance.
  const double d = (force->MinDistance + force->MaxDistance) / 2;
  Drag(BarScreen(static_cast<float>(d)));
  EXPECT_NEAR(cue->ChargeTarget, 0.5, 1e-4);
  EXPECT_EQ(match.Count("charge"), 1);
  // Beyond the bar: full charge.
  Drag(BarScreen(static_cast<float>(force->MaxDistance * 3)));
  EXPECT_EQ(cue->ChargeTarget, 1.0);
}

TEST_F(ControlsTest, ReleaseAtTheDeadZoneEdgeShootsNothing) {
  Rack();
  Press(BarScreen());
  Drag(BarScreen(static_cast<float>(force->MaxDistance)));
  Release(BarScreen(static_cast<float>(force->MinDistance)));
  EXPECT_FALSE(Ball(0).IsMoving());
  EXPECT_EQ(pool->GetPoolState(), EPoolState::CueRotate);
  EXPECT_EQ(force->LitSegment(), -1);
  EXPECT_FLOAT_EQ(force->ObjectPower->Position.y, -15.0f);
  // The cancelled pull-back goes back to rest.
  EXPECT_EQ(cue->ChargeTarget, 0.0);
}

TEST_F(ControlsTest, ReleaseShootsWithTheRatioMeasuredFromZeroPixels) {
  struct Case {
    double pixels;
    double ratio;
  };
  const double mx = force->MaxDistance, mn = force->MinDistance;
  for (const Case& c : {Case{2 * mx, 1.0}, Case{mn + 1, (mn + 1) / mx}, Case{mx / 2, 0.5}}) {
    Rack();
    cue->SetRotate(0, false);
    Press(BarScreen());
    Release(BarScreen(static_cast<float>(c.pixels)));
    EXPECT_EQ(pool->GetPoolState(), EPoolState::Moving);
    // The stroke came in the frame's event phase, after its fixed steps: nothing has damped it yet.
    EXPECT_NEAR(Ball(0).Velocity.x, cue->FullPowerImpulse() * c.ratio, 1e-9) << c.pixels;
    EXPECT_FALSE(force->IsPointerDown);
  }
}

TEST_F(ControlsTest, HalfPowerSoundsWeakAndMoreSoundsStrong) {
  struct Case {
    double ratio;
    const char* clip;
  };
  for (const Case& c : {Case{0.5, "SfxCueWeak"}, Case{0.51, "SfxCueStrong"}, Case{0.2, "SfxCueWeak"}, Case{1, "SfxCueStrong"}}) {
    Rack();
    engine.Headless()->Clips.clear();
    Press(BarScreen());
    Release(BarScreen(static_cast<float>(force->MaxDistance * c.ratio)));
    bool heard = false;
    for (auto& clip : engine.Headless()->Clips) heard |= clip.Clip == c.clip;
    EXPECT_TRUE(heard) << c.ratio;
  }
}

TEST_F(ControlsTest, PowerBarIgnoresInputOutsideTheAimingStateAndWithoutAPress) {
  Rack();
  // A release and a drag without a press.
  force->OnDrag(host::PointerEvent{});
  force->OnPointerUp(host::PointerEvent{});
  EXPECT_EQ(pool->GetPoolState(), EPoolState::CueRotate);
  pool->SetTableState(EPoolState::None);
  force->SetActive(true);
  Press(BarScreen());
  EXPECT_FALSE(force->IsPointerDown);
  Release(BarScreen(200));
  EXPECT_FALSE(Ball(0).IsMoving());
  // Against the computer, only on the local player's turn.
  pool->PoolMode = EPoolMode::Single1;
  match.LocalTurn = false;
  Rack();
  force->SetActive(true);
  Press(BarScreen());
  EXPECT_FALSE(force->IsPointerDown);
}

TEST_F(ControlsTest, PowerBarPressDraggedOverTheTableStillShootsFromTheBar) {
  Rack();
  cue->SetRotate(0, false);
  Press(BarScreen());
  // The drag and the release leave the bar and cross the table: they still belong to the bar.
  Drag(Screen(0, -5));
  Release(BarScreen(static_cast<float>(force->MaxDistance)));
  EXPECT_EQ(pool->GetPoolState(), EPoolState::Moving);
  EXPECT_EQ(cue->Angle, 0.0);  // the table surface saw none of it
}

TEST_F(ControlsTest, TableShowsAndHidesThePowerBarWithItsStates) {
  Rack();
  EXPECT_TRUE(force->IsActive());
  force->ShowForce(true);
  EXPECT_TRUE(force->Tutorial->ActiveSelf());
  EXPECT_FALSE(force->Play->ActiveSelf());
  Press(BarScreen());
  EXPECT_FALSE(force->Tutorial->ActiveSelf());  // a press ends the hint
  EXPECT_TRUE(force->Play->ActiveSelf());
  Release(BarScreen(100));
  EXPECT_FALSE(force->IsActive());  // no hide animation wired: hidden at once
}

}  // namespace
