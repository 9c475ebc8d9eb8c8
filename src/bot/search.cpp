#include "bot/search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "physics/ball_groups.h"
#include "physics/pool.h"
#include "physics/shot_runner.h"
#include "physics/table_layout.h"
#include "rules/eight_ball.h"

namespace bot {

int ClampLevel(int level) { return std::clamp(level, kMinLevel, kMaxLevel); }

bool ParseLevel(std::string_view text, int& level) {
  if (text.size() != 1 || text[0] < '0' + kMinLevel || text[0] > '0' + kMaxLevel) return false;
  level = text[0] - '0';
  return true;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
// A shot that is still rolling after this many fixed steps (40 s) is not worth waiting for.
constexpr int kMaxTicks = 4800;

// Outcome values. A won or lost frame outweighs everything; a foul hands over ball in hand, worse
// than any miss; a pot keeps the turn and is then ranked by the cue ball's next shot.
constexpr double kWin = 100000.0;
constexpr double kFoul = -5000.0;
constexpr double kKeepTurn = 1000.0;
constexpr double kPerBallPotted = 50.0;
constexpr double kPosition = 400.0;
constexpr double kSafety = 300.0;
constexpr double kUnfinished = -1.0e9;

// How wide each level looks.
struct LevelParams {
  int PotCandidates;              // best-looking pots simulated
  std::vector<double> Offsets;    // degrees around the ghost-ball aim
  int Refine;                     // pots given the full force and spin grid
  std::vector<double> Forces;     // fractions of the seat's strongest stroke
  std::vector<CVector2> Spins;
  bool Position;                  // the next shot counts
  bool Safety;                    // misses are ranked by what they leave the opponent
};

const LevelParams& Params(int level) {
  static const std::array<LevelParams, 4> table = {{
      {4, {0.0}, 2, {0.45, 0.7}, {CVector2(0, 0)}, false, false},
      {6, {0.0, -0.5, 0.5}, 3, {0.3, 0.5, 0.75}, {CVector2(0, 0)}, true, false},
      {8, {0.0, -0.4, 0.4}, 4, {0.25, 0.4, 0.6, 0.85}, {CVector2(0, 0), CVector2(0, 0.6), CVector2(0, -0.6)}, true,
       false},
      {10, {0.0, -0.35, 0.35, -0.7, 0.7}, 5, {0.22, 0.35, 0.5, 0.7, 0.9},
       {CVector2(0, 0), CVector2(0, 0.6), CVector2(0, -0.6), CVector2(0.5, 0), CVector2(-0.5, 0)}, true, true},
  }};
  return table[static_cast<std::size_t>(std::clamp(level, 2, kMaxLevel) - 2)];
}

CVector3 Rotate(const CVector3& v, double degrees) {
  const double r = degrees * kPi / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  return CVector3(v.x * c - v.y * s, v.x * s + v.y * c, 0.0);
}

// The live table's geometry and ball tuning, as a layout a copy can be built from.
TableLayout LayoutOf(const CPool& live) {
  TableLayout l;
  for (int i = 0; i < TableLayout::kEdgeCount; ++i) {
    const CVector3& e = live.EdgeList[static_cast<std::size_t>(i)];
    l.Edges[static_cast<std::size_t>(i)] = {static_cast<float>(e.x), static_cast<float>(e.y)};
  }
  for (int i = 0; i < TableLayout::kHoleCount; ++i) {
    const CHole& h = live.HoleList[static_cast<std::size_t>(i)];
    l.Holes[static_cast<std::size_t>(i)] = {static_cast<float>(h.Position.x), static_cast<float>(h.Position.y), h.Radius};
  }
  for (int i = 0; i < TableLayout::kBallCount && i < live.BallCount(); ++i) {
    const CBall& b = live.BallList[static_cast<std::size_t>(i)];
    l.Balls[static_cast<std::size_t>(i)] = {b.Friction, b.ThresholdVelocity, b.Bouncing, b.Inertial};
  }
  return l;
}

// The spin point read the way the table's spin control reports it (degrees from straight up,
// positive to the left, 180 straight down), so a planned spin plays as the copy played it.
class SpinPoint final : public ISpinLink {
 public:
  CVector2 Target;
  double GetAngle() const override {
    const double unsignedAngle = CVector2::Angle(CVector2::up, Target);
    const double cross = CVector2::up.x * Target.y - CVector2::up.y * Target.x;
    if (cross == 0.0) return unsignedAngle;
    return cross > 0.0 ? unsignedAngle : -unsignedAngle;
  }
  double GetRatio() const override { return Target.magnitude(); }
  void Reset() override { Target = CVector2::zero; }
};

// The strength of the live cue's spin, read only: the copy's table state changes would otherwise
// show and hide the real cue.
class CueReader final : public ICueLink {
 public:
  const ICueLink* Live = nullptr;
  void SetVisible(bool) override {}
  void Reset() override {}
  double GetMinSpin() const override { return Live ? Live->GetMinSpin() : 0.0; }
  double GetMaxSpin() const override { return Live ? Live->GetMaxSpin() : 0.0; }
  double GetSpinLevel() const override { return Live ? Live->GetSpinLevel() : 0.0; }
};

// The table clears the break and first-fall flags right after reporting the shot's end; the
// rules must see them as the shot left them.
class EndFlags final : public IPoolListener {
 public:
  CPool* Pool = nullptr;
  bool FirstShoot = false, FirstFall = false;
  void OnBallFall(CBall&, const CHole&) override {}
  void OnFirstTouchBall(CBall&) override {}
  void OnActionFinish(EActionType) override {
    FirstShoot = Pool->IsFirstShoot;
    FirstFall = Pool->IsFirstFall;
  }
  bool IsLocalPlayerTurn() const override { return false; }
};

bool Legal(int group, int id) {
  if (!physics::IsObjectBall(id)) return false;
  if (group == physics::kGroupOpen) return id != physics::kEightBall;
  return !physics::IsGroupTarget(group) || physics::InGroup(id, group);
}

// No ball in play other than `a` and `b` comes within a diameter of the segment from p to q.
bool Clear(const CPool& pool, const CVector3& p, const CVector3& q, int a, int b) {
  const CVector3 d = q - p;
  const double len2 = d.sqrMagnitude();
  for (const CBall& o : pool.BallList) {
    if (o.Id == a || o.Id == b || !o.IsAlive() || o.Id >= CPool::BALL_COUNT) continue;
    double t = len2 > 0 ? CVector3::Dot(o.Position - p, d) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    if ((p + d * t - o.Position).sqrMagnitude() < 1.0) return false;
  }
  return true;
}

struct Pot {
  CVector3 Aim;     // unit, cue ball to ghost ball
  double Quality;   // 0..1: straighter and shorter is better
  int Ball;
};

// Every straight pot the cue ball has on this table for `group`, best first.
std::vector<Pot> Pots(const CPool& pool, int group) {
  std::vector<Pot> out;
  const CBall& cue = pool.BallList[0];
  if (!cue.IsAlive()) return out;
  const CVector3 q = cue.Position;
  for (int id = 1; id < CPool::BALL_COUNT && id < pool.BallCount(); ++id) {
    const CBall& b = pool.BallList[static_cast<std::size_t>(id)];
    if (!b.IsAlive() || !Legal(group, id)) continue;
    for (int k = 0; k < CPool::HOLE_COUNT; ++k) {
      const auto& seg = pool.HoleSegmentList[static_cast<std::size_t>(k)];
      const CVector3 mouth = (seg[0] + seg[1]) * 0.5;
      const CVector3 toPocket = mouth - b.Position;
      const double pocketDist = toPocket.magnitude();
      if (pocketDist <= 0.0) continue;
      const CVector3 ghost = b.Position - toPocket * (2.0 * CBall::Radius / pocketDist);
      const CVector3 toGhost = ghost - q;
      const double cueDist = toGhost.magnitude();
      if (cueDist <= 1e-9) continue;
      const CVector3 aim = toGhost / cueDist;
      const double cut = CVector3::Dot(aim, toPocket / pocketDist);
      if (cut < 0.15) continue;  // thinner than about 80 degrees
      if (!Clear(pool, b.Position, mouth, id, -1) || !Clear(pool, q, ghost, 0, id)) continue;
      out.push_back({aim, cut * cut / (1.0 + 0.04 * (cueDist + pocketDist)), id});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Pot& a, const Pot& b) { return a.Quality > b.Quality; });
  return out;
}

double BestPot(const CPool& pool, int group) {
  const std::vector<Pot> p = Pots(pool, group);
  return p.empty() ? 0.0 : p.front().Quality;
}

int OpponentGroup(const CPool& pool, int group) {
  if (group == physics::kGroupSolids) return physics::kGroupStripes;
  if (group == physics::kGroupStripes) return physics::kGroupSolids;
  if (group != physics::kGroupEight) return physics::kGroupOpen;
  // On the eight ball: whichever group still has balls on the table is the opponent's.
  for (int id = 9; id <= 15; ++id)
    if (!pool.CheckBallInPocket(id) && pool.BallList[static_cast<std::size_t>(id)].IsAlive()) return physics::kGroupStripes;
  for (int id = 1; id <= 7; ++id)
    if (!pool.CheckBallInPocket(id) && pool.BallList[static_cast<std::size_t>(id)].IsAlive()) return physics::kGroupSolids;
  return physics::kGroupEight;
}

rules::CSeat SeatOf(const CPool& pool, int group) {
  rules::CSeat s;
  s.Group = group;
  if (group == physics::kGroupEight) s.BallList = {8};
  else if (group != physics::kGroupOpen) s.BallList = rules::GroupBallsOnTable(pool, group);
  if (group != physics::kGroupOpen && group != physics::kGroupEight && s.BallList.empty()) {
    s.Group = physics::kGroupEight;
    s.BallList = {8};
  }
  return s;
}

struct Candidate {
  CVector3 Direction;
  double Force;
  CVector2 Spin;
};

}  // namespace

struct Search::Impl {
  CPool Sim;
  SpinPoint Spin;
  CueReader Cue;
  EndFlags Flags;
  explicit Impl(const CPool& live) : Sim(LayoutOf(live)) {
    Sim.ObjectSpin = &Spin;
    Sim.ObjectCue = &Cue;
    Flags.Pool = &Sim;
    Sim.Listener = &Flags;
  }

  // Plays one candidate on the copy and rates what it leaves.
  double Try(const CPool& live, const Seat& seat, const LevelParams& p, const Candidate& c, bool& pots, int& count) {
    ++count;
    Sim.State() = live.State();
    Spin.Target = c.Spin;
    shot_runner::Strike(Sim, c.Direction * c.Force);
    if (!shot_runner::RunUntilShotEnds(Sim, kMaxTicks)) {
      pots = false;
      return kUnfinished;
    }
    Sim.IsFirstShoot = Flags.FirstShoot;
    Sim.IsFirstFall = Flags.FirstFall;
    const rules::CSeat shooter = SeatOf(live, seat.Group);
    const rules::CSeat other = SeatOf(live, OpponentGroup(live, seat.Group));
    const rules::CShotDecision d = rules::DecideShot(Sim, shooter, other);
    pots = d.Nice || (d.GameOver && d.ShooterWins);
    if (d.GameOver) return d.ShooterWins ? kWin : -kWin;
    if (d.Foul != rules::EShootFoul::None) return kFoul;
    if (d.Nice) {
      int own = 0;
      for (int id : Sim.BallsFall)
        if (physics::IsObjectBall(id) && (d.Shooter.Group == physics::kGroupOpen || physics::InGroup(id, d.Shooter.Group) ||
                                          physics::GroupOf(id) == d.AssignedGroup))
          ++own;
      double s = kKeepTurn + kPerBallPotted * own;
      if (p.Position) s += kPosition * BestPot(Sim, d.Shooter.Group);
      return s;
    }
    return p.Safety ? -kSafety * BestPot(Sim, d.Other.Group) : 0.0;
  }
};

Search::Search(const CPool& live) : impl_(std::make_unique<Impl>(live)) {}
Search::~Search() = default;

ShotPlan Search::Plan(const CPool& live, const Seat& seat, int level, const ICueLink* cue) {
  const LevelParams& p = Params(level);
  impl_->Cue.Live = cue;
  ShotPlan best;
  bool have = false;
  const CBall& cueBall = live.BallList[0];
  if (!cueBall.IsAlive()) return best;
  const double maxForce = std::min(seat.MaxForce, CPool::MAX_SHOT_SPEED);
  auto force = [&](double f) { return std::max(seat.MinForce, maxForce * f); };
  auto consider = [&](const Candidate& c, bool safety) {
    bool pots = false;
    const double s = impl_->Try(live, seat, p, c, pots, best.Simulated);
    if (!have || s > best.Score) {
      have = true;
      const int n = best.Simulated;
      best = {c.Direction, c.Force, c.Spin, s, pots, safety, n};
    }
    return s;
  };

  if (live.IsFirstShoot) {
    // The break: full power into the nearest ball of the rack, a few aims around it.
    const CVector3 q = cueBall.Position;
    int apex = -1;
    double nearest = 0.0;
    for (int id = 1; id < CPool::BALL_COUNT; ++id) {
      const CBall& b = live.BallList[static_cast<std::size_t>(id)];
      const double d = (b.Position - q).magnitude();
      if (b.IsAlive() && (apex < 0 || d < nearest)) apex = id, nearest = d;
    }
    if (apex < 0) return best;
    const CVector3 dir = (live.BallList[static_cast<std::size_t>(apex)].Position - q).normalized();
    for (double o : {0.0, -0.6, 0.6, -1.2, 1.2}) consider({Rotate(dir, o), maxForce, CVector2(0, 0)}, false);
    return best;
  }

  // Pots: the best-looking ghost-ball aims, each with its aim offsets at a middle force; the most
  // promising then with every force and spin step.
  std::vector<Pot> pots = Pots(live, seat.Group);
  if (static_cast<int>(pots.size()) > p.PotCandidates) pots.resize(static_cast<std::size_t>(p.PotCandidates));
  const double midForce = force(p.Forces[p.Forces.size() / 2]);
  struct Tried {
    CVector3 Direction;
    double Score;
  };
  std::vector<Tried> tried;
  for (const Pot& pot : pots) {
    Tried t{pot.Aim, -1e18};
    for (double o : p.Offsets) {
      const CVector3 dir = Rotate(pot.Aim, o);
      const double s = consider({dir, midForce, CVector2(0, 0)}, false);
      if (s > t.Score) t = {dir, s};
    }
    tried.push_back(t);
  }
  std::stable_sort(tried.begin(), tried.end(), [](const Tried& a, const Tried& b) { return a.Score > b.Score; });
  for (std::size_t i = 0; i < tried.size() && static_cast<int>(i) < p.Refine; ++i) {
    if (tried[i].Score < kKeepTurn) break;  // it did not pot at the middle force; try others first
    for (double f : p.Forces)
      for (const CVector2& spin : p.Spins) {
        if (!seat.CanSpin && spin != CVector2(0, 0)) continue;
        if (force(f) == midForce && spin == CVector2(0, 0)) continue;  // already played
        consider({tried[i].Direction, force(f), spin}, false);
      }
  }
  if (have && best.Pots) return best;

  // Nothing pots: hit a legal ball (full, and half-ball on either side) softly to firmly. At the
  // top level the miss that leaves the opponent the least wins; below it, any legal contact.
  const CVector3 q = cueBall.Position;
  bool anyLegal = false;
  for (int id = 1; id < CPool::BALL_COUNT; ++id) {
    const CBall& b = live.BallList[static_cast<std::size_t>(id)];
    if (!b.IsAlive() || !Legal(seat.Group, id) || !Clear(live, q, b.Position, 0, id)) continue;
    anyLegal = true;
    const CVector3 to = b.Position - q;
    const double dist = to.magnitude();
    const CVector3 dir = to / dist;
    const double half = std::asin(std::min(0.5 / dist, 1.0)) * 180.0 / kPi;
    for (double o : {0.0, -half, half})
      for (double f : {0.2, 0.4, 0.7}) consider({Rotate(dir, o), force(f), CVector2(0, 0)}, p.Safety);
  }
  if (!anyLegal) {
    // Snookered: every direction around, one firm stroke each; the rules pick out the legal ones.
    for (int a = 0; a < 36; ++a) consider({Rotate(CVector3(1, 0, 0), a * 10.0), force(0.55), CVector2(0, 0)}, p.Safety);
  }
  return best;
}

}  // namespace bot
