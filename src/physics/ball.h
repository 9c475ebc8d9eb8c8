// One ball: physical state, the per-step motion and the per-frame placement of its picture. A ball
// is a plain value (no links inside): the table copies it freely for the bot and the referee, and
// its picture is told what changed by the table that owns it.
#pragma once
#include <cstdint>
#include <cmath>
#include <cstring>

#include "physics/enums.h"
#include "physics/vector.h"

// One pocket: capture radius around its centre.
struct CHole {
  double Radius = 0.0;
  int Type = 0;
  int Id = 0;
  CVector3 Position;
};

// The ball's pictures (body, shadow, highlight). Absent in headless use; every call is optional.
class IBallView {
 public:
  virtual ~IBallView() = default;
  virtual void SetActive(bool active) = 0;
  // Body picture, narrowed to single precision.
  virtual void SetPosition(float x, float y, float z) = 0;
  virtual void ResetRotation() = 0;
  // Turn the body about its own centre.
  virtual void Rotate(const CVector3& axis, double degrees) = 0;
  virtual bool HasShadow() const = 0;
  virtual bool HasHighlight() const = 0;
  virtual void SetShadowShown(bool shown) = 0;
  virtual void SetHighlightShown(bool shown) = 0;
  virtual void SetShadowPosition(float x, float y, float z) = 0;
  virtual void SetHighlightPosition(float x, float y, float z) = 0;
};

class CBall {
 public:
  static constexpr double Radius = 0.5;
  static constexpr double Epsilon = 0.0001;
  // Delta time seen by a ball that belongs to no table.
  static const float kDefaultDeltaTime;

  CVector3 Velocity;     // also read and written as the "force"
  CVector3 OldPosition;  // position at the start of the last Step
  CVector3 NewPosition;  // predicted centre one step ahead: the end of this step's motion
  CVector3 Position;
  int Id = 0;
  BallState State = BallState::Alive;
  double Friction = 0.0;           // per second, linear in speed
  double ThresholdVelocity = 0.0;  // below this speed the ball stops
  double Bouncing = 0.0;           // share of a normal component passed on in a ball contact
  double Inertial = 0.0;           // share kept
  // The pocket the ball fell into, set by Fall and never cleared; the default is the zero pocket
  // (centre at the origin, radius 0) that the tray uses for a ball that fell nowhere.
  CHole Hole;
  int LastTouchBall = -1;
  bool HasTouch = false;
  // The engine's current delta time (fixed step inside fixed-step code, frame time in frame code);
  // the owning table keeps it equal to its own.
  float DeltaTime = kDefaultDeltaTime;

  // The table's last step at rest left this ball unchanged and found it outside every pocket, so
  // further steps at rest leave it so too. Every mutator below clears it; code that writes the
  // fields directly must clear it as well.
  bool Settled = false;

  // What the picture has not been told yet (bits of EViewChange); the owning table hands it on.
  std::uint8_t PendingView = 0;
  bool Shown = true;  // the picture is active

  void Step();
  void AddForce(const CVector3& Force) {
    Settled = false;
    Velocity += Force;
    NewPosition = Position + Velocity * Dt();
  }
  void SetForce(const CVector3& Force) {
    Settled = false;
    Velocity = Force;
  }
  void SetVelocity(const CVector3& v) {
    Settled = false;
    Velocity = v;
  }
  const CVector3& GetForce() const { return Velocity; }
  const CVector3& GetVelocity() const { return Velocity; }
  const CVector3& GetPosition() const { return Position; }
  const CVector3& GetOldPosition() const { return OldPosition; }
  const CVector3& GetNewPosition() const { return NewPosition; }
  void SetPosition(const CVector3& pos);
  void SetAllPosition(const CVector3& pos);
  void Fall(const CHole& hole);
  void Reset();
  void HideShadowLight();
  void SetActive(bool active) {
    Shown = active;
    PendingView |= kViewActive;
  }
  void SetState(BallState s) {
    Settled = false;
    State = s;
  }
  void SetAlive() { SetState(BallState::Alive); }
  bool IsAlive() const { return State == BallState::Alive; }
  bool IsInPocket() const { return State == BallState::Pocket; }
  // Exact test: friction and the threshold produce exact zeros.
  bool IsMoving() const {
    // x != 0 for every double is "some bit other than the sign bit is set" (NaN counts as moving).
    std::uint64_t bx, by, bz;
    std::memcpy(&bx, &Velocity.x, 8);
    std::memcpy(&by, &Velocity.y, 8);
    std::memcpy(&bz, &Velocity.z, 8);
    return ((bx | by | bz) << 1) != 0;
  }
  void SetLastTouchBall(int id) {
    Settled = false;
    LastTouchBall = id;
  }
  int GetLastTouchBall() const { return LastTouchBall; }
  void RemoveLastTouchBall() {
    Settled = false;
    LastTouchBall = -1;
  }
  bool Equals(const CBall& other) const { return other.Id == Id; }

  // Per displayed frame: draws the ball ahead of its simulated position by the time since the
  // last fixed step, places shadow and highlight and rolls the picture. Display only.
  void UpdateFrame(IBallView& View, float time, float fixedTime, float frameTime) const;
  // Tells the picture what changed since the last call (activation, rest orientation, shadow and
  // highlight, position) and forgets it.
  void ApplyPendingView(IBallView& View);

  double Dt() const { return static_cast<double>(DeltaTime); }

  enum EViewChange : std::uint8_t { kViewActive = 1, kViewRotation = 2, kViewShadowLight = 4, kViewPosition = 8 };
  static constexpr std::uint8_t kViewAll = kViewActive | kViewRotation | kViewShadowLight | kViewPosition;

 private:
  void ShowShadowLight(bool shown);
  void MovePicture() { PendingView |= kViewPosition; }
  bool shadowShown_ = true;
  bool highlightShown_ = true;
};

// The motion step is here so that the table's loop over its balls inlines it.
namespace physics {
// |v| < t, decided without the root when |v|^2 is clearly on one side of t^2: a relative margin
// of 1e-12 is far beyond the rounding of either square, and the root is taken in between.
inline bool BelowSpeed(const CVector3& v, double t) {
  const double s = v.x * v.x + v.y * v.y + v.z * v.z;
  if (t > 1e-150 && t < 1e150) {
    const double tt = t * t;
    if (s < tt * (1.0 - 1e-12)) return true;
    if (s > tt * (1.0 + 1e-12)) return false;
  }
  return std::sqrt(s) < t;
}
}  // namespace physics

inline void CBall::Step() {
  if (State != BallState::Alive) HideShadowLight();
  if (!IsMoving()) {
    // The general path below for an exactly zero velocity, without the arithmetic: damping
    // yields +0, which is under any threshold, and the move adds +0.
    Velocity = CVector3::zero;
    LastTouchBall = -1;
    OldPosition = Position;
    if (!HasTouch) Position = Position + CVector3::zero;
    NewPosition = Position + CVector3::zero;
    return;
  }
  Settled = false;
  const double dt = Dt();
  Velocity = Velocity - (Velocity * Friction) * dt;
  if (physics::BelowSpeed(Velocity, ThresholdVelocity)) {
    Velocity = CVector3::zero;
    LastTouchBall = -1;
  }
  const CVector3 s = Velocity * dt;
  OldPosition = Position;
  // A ball the collision pass has just put on a rail contact point stays there for this step.
  if (!HasTouch) Position = Position + s;
  NewPosition = Position + s;
}

