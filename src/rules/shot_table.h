// The referee's copy of a match table: the same physics as every client, driven only by the
// messages of the match, so that a strike replayed here ends exactly where the clients' tables end
// (same code, same fixed step, same spin). No screen, sound or cue object is attached.
#pragma once

#include <cstdint>

#include "physics/pool.h"
#include "physics/pool_links.h"
#include "physics/table_layout.h"
#include "physics/vector.h"

namespace rules {

// The cue's spin strength as the clients' cue computes it (a test ties these to the cue's own
// settings): S = MinSpin + SpinLevel x (MaxSpin - MinSpin) / 11.
constexpr double CUE_MIN_SPIN = 0.15;
constexpr double CUE_MAX_SPIN = 0.6;
// Where the cue ball may be put with ball in hand (the cue control's rectangles): the whole cloth,
// and behind the head string for the break.
struct CArea {
  double X, Y, W, H;
  bool Contains(double x, double y) const { return x >= X && x <= X + W && y >= Y && y <= Y + H; }
};
constexpr CArea BALL_IN_HAND_AREA{-14.3f, -8.5f, 28.6f, 13.69f};
constexpr CArea BREAK_AREA{-14.3f, -8.5f, 6.85f, 13.69f};
// Full-power impulse = MinForce + ForceLevel / 10 x (MaxForce - MinForce).
constexpr double CUE_MIN_FORCE = 30.0;
constexpr double CUE_MAX_FORCE = CPool::MAX_SHOT_SPEED;
constexpr int CUE_MAX_LEVEL = 10;

// The strongest stroke a cue of this force level can give.
double FullPowerImpulse(int ForceLevel);

class CShotTable {
 public:
  explicit CShotTable(const TableLayout& Layout);
  CShotTable(const CShotTable&) = delete;
  CShotTable& operator=(const CShotTable&) = delete;

  CPool& Pool() { return pool_; }
  const CPool& Pool() const { return pool_; }

  // A new game: the 8-ball rack drawn from this seed, break pending.
  void Rack(std::uint64_t Seed);
  // A turn begins (as the clients' turn message does): aiming state, spin reset, flags set.
  void BeginTurn(bool Break, bool BallInHand, int SpinLevel);
  // The cue ball placed by the player with ball in hand; false (nothing moved) when the spot is
  // off the cloth or on another ball.
  bool PlaceCueBall(double x, double y);
  // The stroke as a client plays it: spin target (clamped to the disc), fixed step, impulse.
  void Strike(double ForceX, double ForceY, double SpinX, double SpinY);
  // Runs fixed steps until every ball rests; false when MaxTicks ran out first. The table is
  // left as a client's match controller sees it when the shot ends: the break and first-fall
  // flags still as the shot left them (the table clears them only after telling the controller).
  bool RunUntilRest(int MaxTicks = 100000);

 private:
  class SpinLink final : public ISpinLink {
   public:
    CVector2 Target;
    double GetAngle() const override;
    double GetRatio() const override { return Target.magnitude(); }
    void Reset() override { Target = CVector2::zero; }
  };
  class CueLink final : public ICueLink {
   public:
    double SpinLevel = 5.0;
    void SetVisible(bool) override {}
    void Reset() override {}
    double GetMinSpin() const override { return CUE_MIN_SPIN; }
    double GetMaxSpin() const override { return CUE_MAX_SPIN; }
    double GetSpinLevel() const override { return SpinLevel; }
  };

  // Takes the shot's flags at the moment the table reports the shot's end.
  class EndListener final : public IPoolListener {
   public:
    bool FirstShoot = false;
    bool FirstFall = false;
    CPool* Pool = nullptr;
    void OnBallFall(CBall&, const CHole&) override {}
    void OnFirstTouchBall(CBall&) override {}
    void OnActionFinish(EActionType Type) override {
      if (Type != EActionType::Shoot || Pool == nullptr) return;
      FirstShoot = Pool->IsFirstShoot;
      FirstFall = Pool->IsFirstFall;
    }
    bool IsLocalPlayerTurn() const override { return false; }
  };

  CPool pool_;
  SpinLink spin_;
  CueLink cue_;
  EndListener end_;
};

}  // namespace rules
