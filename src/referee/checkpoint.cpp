// A running game as bytes, and back: what another server needs to take the game over and judge its
// next strike exactly as this one would. Every double goes by its bit pattern, so the restored table
// is the same table, not a close one.
//
// Layout (little-endian): "RKMATCH1", then the match (stake, seed, games, owner, turn, break, foul),
// the two seats (player, clock, score, group and balls), then the table's whole state (every ball
// with its motion state, the tray, the free layout, the shot and frame records).
#include <bit>
#include <cstring>

#include "referee/match.h"

namespace referee {

namespace {

constexpr char kMagic[9] = "RKMATCH1";
// Far more than a game has: a corrupt count cannot make the reader allocate without bound.
constexpr std::uint32_t kMaxList = 256;
constexpr std::uint32_t kMaxText = 256;

class Writer {
 public:
  void U8(std::uint8_t V) { Out.push_back(static_cast<char>(V)); }
  void U32(std::uint32_t V) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(V >> (8 * i)));
  }
  void U64(std::uint64_t V) {
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(V >> (8 * i)));
  }
  void I32(int V) { U32(static_cast<std::uint32_t>(V)); }
  void I64(std::int64_t V) { U64(static_cast<std::uint64_t>(V)); }
  void Bool(bool V) { U8(V ? 1 : 0); }
  void F64(double V) { U64(std::bit_cast<std::uint64_t>(V)); }
  void F32(float V) { U32(std::bit_cast<std::uint32_t>(V)); }
  void Vec(const CVector3& V) {
    F64(V.x);
    F64(V.y);
    F64(V.z);
  }
  void Text(const std::string& V) {
    U32(static_cast<std::uint32_t>(V.size()));
    Out += V;
  }
  template <class C>
  void Ints(const C& V) {
    U32(static_cast<std::uint32_t>(V.size()));
    for (int x : V) I32(x);
  }
  std::string Out;
};

class Reader {
 public:
  explicit Reader(std::string_view B) : In(B) {}
  bool Ok() const { return Good; }
  bool AtEnd() const { return Pos == In.size(); }
  std::uint8_t U8() {
    if (Pos >= In.size()) {
      Good = false;
      return 0;
    }
    return static_cast<std::uint8_t>(In[Pos++]);
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(U8()) << (8 * i);
    return v;
  }
  int I32() { return static_cast<int>(U32()); }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  bool Bool() {
    const std::uint8_t v = U8();
    if (v > 1) Good = false;
    return v == 1;
  }
  double F64() { return std::bit_cast<double>(U64()); }
  float F32() { return std::bit_cast<float>(U32()); }
  CVector3 Vec() {
    CVector3 v;
    v.x = F64();
    v.y = F64();
    v.z = F64();
    return v;
  }
  std::string Text() {
    const std::uint32_t n = U32();
    if (!Good || n > kMaxText || n > In.size() - Pos) {
      Good = false;
      return {};
    }
    std::string s(In.substr(Pos, n));
    Pos += n;
    return s;
  }
  std::uint32_t Count() {
    const std::uint32_t n = U32();
    if (n > kMaxList) Good = false;
    return Good ? n : 0;
  }
  std::vector<int> Ints() {
    std::vector<int> v(Count());
    for (int& x : v) x = I32();
    return v;
  }
  // An enumeration's value, checked against its range.
  template <class E>
  E Enum(int Max) {
    const int v = I32();
    if (v < 0 || v > Max) Good = false;
    return static_cast<E>(Good ? v : 0);
  }

 private:
  std::string_view In;
  std::size_t Pos = 0;
  bool Good = true;
};

void WritePlayer(Writer& W, const CPlayerInfo& P) {
  W.I64(P.AccountId);
  W.Text(P.UserName);
  W.Text(P.RealName);
  W.I32(P.AvatarId);
  W.F64(P.Gold);
  W.I32(P.Elo);
  W.I32(P.Level);
  W.I32(P.Exp);
  W.Text(P.CountryCode);
  W.I32(P.CueId);
  W.I32(P.LevelForce);
  W.I32(P.LevelAim);
  W.I32(P.LevelSpin);
  W.Bool(P.IsHouse);
}

CPlayerInfo ReadPlayer(Reader& R) {
  CPlayerInfo p;
  p.AccountId = R.I64();
  p.UserName = R.Text();
  p.RealName = R.Text();
  p.AvatarId = R.I32();
  p.Gold = R.F64();
  p.Elo = R.I32();
  p.Level = R.I32();
  p.Exp = R.I32();
  p.CountryCode = R.Text();
  p.CueId = R.I32();
  p.LevelForce = R.I32();
  p.LevelAim = R.I32();
  p.LevelSpin = R.I32();
  p.IsHouse = R.Bool();
  return p;
}

void WriteBall(Writer& W, const CBall& B) {
  W.Vec(B.Velocity);
  W.Vec(B.OldPosition);
  W.Vec(B.NewPosition);
  W.Vec(B.Position);
  W.I32(B.Id);
  W.I32(static_cast<int>(B.State));
  W.F64(B.Friction);
  W.F64(B.ThresholdVelocity);
  W.F64(B.Bouncing);
  W.F64(B.Inertial);
  W.F64(B.Hole.Radius);
  W.I32(B.Hole.Type);
  W.I32(B.Hole.Id);
  W.Vec(B.Hole.Position);
  W.I32(B.LastTouchBall);
  W.Bool(B.HasTouch);
  W.F32(B.DeltaTime);
  W.Bool(B.Settled);
  W.Bool(B.Shown);
}

void ReadBall(Reader& R, CBall& B) {
  B.Velocity = R.Vec();
  B.OldPosition = R.Vec();
  B.NewPosition = R.Vec();
  B.Position = R.Vec();
  B.Id = R.I32();
  B.State = R.Enum<BallState>(static_cast<int>(BallState::HoleFall));
  B.Friction = R.F64();
  B.ThresholdVelocity = R.F64();
  B.Bouncing = R.F64();
  B.Inertial = R.F64();
  B.Hole.Radius = R.F64();
  B.Hole.Type = R.I32();
  B.Hole.Id = R.I32();
  B.Hole.Position = R.Vec();
  B.LastTouchBall = R.I32();
  B.HasTouch = R.Bool();
  B.DeltaTime = R.F32();
  B.Settled = R.Bool();
  B.Shown = R.Bool();
  // The picture (if any) is brought up to date as a whole.
  B.PendingView = CBall::kViewAll;
}

void WriteTable(Writer& W, const physics::TableState& T) {
  W.U32(static_cast<std::uint32_t>(T.BallList.size()));
  for (const CBall& b : T.BallList) WriteBall(W, b);
  W.Ints(T.ObjectPocket.BallList);
  W.U32(static_cast<std::uint32_t>(T.PositionList.size()));
  for (const CVector3& v : T.PositionList) W.Vec(v);
  W.I32(static_cast<int>(T.PoolMode));
  W.I32(static_cast<int>(T.PoolState));
  W.Bool(T.IsTouchBall);
  W.Bool(T.IsTouchCushion);
  W.Ints(T.TouchCushionBalls);
  W.I32(T.FirstTouchId);
  W.Ints(T.BallsFall);
  W.Bool(T.IsBall0Curve);
  W.I32(T.StepCount);
  W.Ints(T.BallsInPocket);
  W.Bool(T.IsFirstShoot);
  W.Bool(T.IsFirstFall);
  W.Bool(T.IsShootFoul);
  W.I32(T.TargetId);
  W.F32(T.CurrentDeltaTime);
}

// Reads into T only what fits the table it lands on (the same ball count).
bool ReadTable(Reader& R, physics::TableState& T) {
  const std::uint32_t balls = R.Count();
  if (!R.Ok() || balls != T.BallList.size()) return false;
  for (CBall& b : T.BallList) ReadBall(R, b);
  T.ObjectPocket.BallList = R.Ints();
  T.PositionList.resize(R.Count());
  for (CVector3& v : T.PositionList) v = R.Vec();
  T.PoolMode = R.Enum<EPoolMode>(static_cast<int>(EPoolMode::Replay));
  T.PoolState = R.Enum<EPoolState>(static_cast<int>(EPoolState::Moving));
  T.IsTouchBall = R.Bool();
  T.IsTouchCushion = R.Bool();
  const std::vector<int> cushions = R.Ints();
  T.TouchCushionBalls = std::set<int>(cushions.begin(), cushions.end());
  T.FirstTouchId = R.I32();
  T.BallsFall = R.Ints();
  T.IsBall0Curve = R.Bool();
  T.StepCount = R.I32();
  T.BallsInPocket = R.Ints();
  T.IsFirstShoot = R.Bool();
  T.IsFirstFall = R.Bool();
  T.IsShootFoul = R.Bool();
  T.TargetId = R.I32();
  T.CurrentDeltaTime = R.F32();
  const int n = static_cast<int>(T.BallList.size());
  auto validIds = [n](const std::vector<int>& ids) {
    for (int id : ids)
      if (id < 0 || id >= n) return false;
    return true;
  };
  for (int i = 0; i < n; ++i)
    if (T.BallList[static_cast<std::size_t>(i)].Id != i) return false;
  return R.Ok() && validIds(T.ObjectPocket.BallList) && validIds(T.BallsFall) && validIds(T.BallsInPocket) &&
         validIds(cushions);
}

}  // namespace

std::string CMatch::Checkpoint() const {
  if (stage_ != EStage::Playing || struck_ || turn_ < 0) return {};
  Writer w;
  w.Out.append(kMagic, 8);
  w.Text(matchKey_);
  w.F64(stake_);
  w.U64(seed_);
  w.I32(games_);
  w.I32(owner_);
  w.I32(turn_);
  w.Bool(break_);
  w.Bool(foul_);
  for (const Seat_& s : seats_) {
    w.Bool(s.InUse);
    WritePlayer(w, s.Player);
    w.I32(ClockSeconds(s.GameTime));  // whole seconds, rounded up: a takeover never costs the player time
    w.I32(s.Score);
    w.I32(s.Balls.Group);
    w.Ints(s.Balls.BallList);
  }
  WriteTable(w, table_.Pool().State());
  return std::move(w.Out);
}

bool CMatch::Restore(std::string_view Bytes, double Now) {
  if (Bytes.size() < 8 || std::memcmp(Bytes.data(), kMagic, 8) != 0) return false;
  Reader r(Bytes.substr(8));
  // Read into copies first: a checkpoint that fails half-way changes nothing.
  const std::string key = r.Text();
  const double stake = r.F64();
  const std::uint64_t seed = r.U64();
  const int games = r.I32();
  const int owner = r.I32();
  const int turn = r.I32();
  const bool brk = r.Bool();
  const bool foul = r.Bool();
  Seat_ seats[2];
  for (Seat_& s : seats) {
    s.InUse = r.Bool();
    s.Player = ReadPlayer(r);
    s.GameTime = r.I32();
    s.Score = r.I32();
    s.Balls.Group = r.I32();
    s.Balls.BallList = r.Ints();
  }
  physics::TableState table = table_.Pool().State();
  if (!ReadTable(r, table) || !r.Ok() || !r.AtEnd()) return false;
  if (turn < 0 || turn > 1 || owner < -1 || owner > 1 || !seats[0].InUse || !seats[1].InUse || games < 1 ||
      !(stake >= 0))
    return false;

  matchKey_ = key;
  stake_ = stake;
  seed_ = seed;
  games_ = games;
  owner_ = owner;
  break_ = brk;
  for (int c = 0; c < 2; ++c) {
    seats_[c] = seats[c];
    // Nobody is connected here yet: each player signs in again and takes the seat back. The ids are
    // this table's own until then (the old server's session ids mean nothing here).
    seats_[c].Player.ClientId = -1000000 - 2 * tableId_ - c;
    seats_[c].Ready = seats_[c].Player.IsHouse;
    seats_[c].Connected = seats_[c].Player.IsHouse;
    seats_[c].DroppedAt = Now;
  }
  table_.Pool().State() = table;
  // The turn again, as it began on the other table: the same table flags and spin level.
  BeginTurn(turn, foul, Now);
  return true;
}

}  // namespace referee
