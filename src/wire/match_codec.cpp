/*
 * Maps match messages to records and back with paired functions: the order of calls in a Write
 * function is the wire layout, and its Read twin has to follow it field by field. A writer starts
 * a packet with its message id and appends fields. A reader first sets Pos to 0, so a packet can
 * be parsed again, and, ReadAim apart, leaves checking the id to the caller. Lists travel as a
 * count and entries, read through helpers that clamp the count. Bytes past the payload read as
 * zero, so a short message still yields a record.
 */
#include "wire/match_codec.h"

#include <algorithm>
#include <cmath>

#include "wire/protocol.h"

namespace rackmoor::wire::match {

using namespace rackmoor::wire::pool;

namespace {

// Wire size of one ball record, 24 bytes. It has to match what WriteBall and ReadBall move, since
// ReadBalls bounds its loop with it.
constexpr int BALL_BYTES = 4 + 8 + 8 + 4;

void WriteBall(CPacket& p, const CBallRecord& b) {
  p.WriteInt(b.Id);
  p.WriteDouble(b.X);
  p.WriteDouble(b.Y);
  p.WriteInt(b.Alive);
}

CBallRecord ReadBall(CPacket& p) {
  CBallRecord b;
  b.Id = p.ReadInt();
  b.X = p.ReadDouble();
  b.Y = p.ReadDouble();
  b.Alive = p.ReadInt();
  return b;
}

void WriteBalls(CPacket& p, const std::vector<CBallRecord>& balls) {
  p.WriteInt(static_cast<std::int32_t>(balls.size()));
  for (const CBallRecord& b : balls) WriteBall(p, b);
}

// Reads a counted list of ball records; Sent receives the count as written.
std::vector<CBallRecord> ReadBalls(CPacket& p, int* Sent = nullptr) {
  const std::int32_t sent = p.ReadInt();
  if (Sent != nullptr) *Sent = sent;
  // With the count at the start of the payload, Pos is now 4 and at most 342 records can start in
  // the 8192-byte buffer, whatever count was sent.
  const int n = p.ClampCount(sent, BALL_BYTES);
  std::vector<CBallRecord> out;
  // Reserves for 16 balls at most, so a huge count does not claim memory up front; the vector
  // still grows if more valid records come.
  out.reserve(static_cast<std::size_t>(std::min(n, BALL_COUNT)));
  for (int i = 0; i < n; ++i) {
    const CBallRecord b = ReadBall(p);
    // The record is read whole before it is judged, so a dropped one leaves the cursor on the
    // next. Duplicate ids are kept.
    if (IsValidBall(b)) out.push_back(b);
  }
  return out;
}

void WriteIds(CPacket& p, const std::vector<int>& ids) {
  p.WriteInt(static_cast<std::int32_t>(ids.size()));
  for (int id : ids) p.WriteInt(id);
}

// Takes the count as an argument because one message has another field between the count and the
// ids. Ids outside 0..15 are consumed but not returned, so the result can be shorter than count.
std::vector<int> ReadIdsOf(CPacket& p, std::int32_t count) {
  const int n = p.ClampCount(count, 4);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) {
    const int id = p.ReadInt();
    if (id >= 0 && id < BALL_COUNT) out.push_back(id);
  }
  return out;
}

std::vector<int> ReadIds(CPacket& p) { return ReadIdsOf(p, p.ReadInt()); }

}  // namespace

// Alive and the table's bounds are not checked: the OFF_TABLE position of a pocketed ball is
// finite and passes.
bool IsValidBall(const CBallRecord& b) {
  return b.Id >= 0 && b.Id < BALL_COUNT && std::isfinite(b.X) && std::isfinite(b.Y);
}

// Twelve ints, 48 bytes. The constant zeros hold places in the layout; without them every later
// field would shift by 4 bytes.
CPacket WriteTurn(const CTurn& t) {
  CPacket p(MT_BIA_SET_TURN);
  p.WriteInt(t.ClientId);
  p.WriteInt(t.TurnTime);
  p.WriteInt(t.Break);
  p.WriteInt(t.Foul);
  p.WriteInt(0);
  p.WriteInt(t.CueId);
  p.WriteInt(t.LevelForce);
  p.WriteInt(t.LevelAim);
  p.WriteInt(t.LevelSpin);
  p.WriteInt(0);
  p.WriteInt(0);
  p.WriteInt(t.GameTime);
  return p;
}

CTurn ReadTurn(CPacket& p) {
  p.Pos = 0;
  CTurn t;
  t.ClientId = p.ReadInt();
  t.TurnTime = p.ReadInt();
  t.Break = p.ReadInt();
  t.Foul = p.ReadInt();
  // Read only to step over the placeholder, as are the two ints before GameTime.
  p.ReadInt();
  t.CueId = p.ReadInt();
  t.LevelForce = p.ReadInt();
  t.LevelAim = p.ReadInt();
  t.LevelSpin = p.ReadInt();
  p.ReadInt();
  p.ReadInt();
  t.GameTime = p.ReadInt();
  return t;
}

CPacket WriteGameStart(const std::vector<CClock>& clocks) {
  CPacket p(MT_BIA_GAME_START);
  p.WriteInt(static_cast<std::int32_t>(clocks.size()));
  for (const CClock& c : clocks) {
    p.WriteInt(c.ClientId);
    p.WriteInt(c.GameTime);
  }
  return p;
}

std::vector<CClock> ReadGameStart(CPacket& p) {
  p.Pos = 0;
  // The argument is evaluated before ClampCount runs, so Pos already stands behind the count. 8 is
  // the size of one record, two ints.
  const int n = p.ClampCount(p.ReadInt(), 8);
  std::vector<CClock> out;
  for (int i = 0; i < n; ++i) {
    CClock c;
    c.ClientId = p.ReadInt();
    c.GameTime = p.ReadInt();
    out.push_back(c);
  }
  return out;
}

CPacket WriteInitBalls(const std::vector<CBallRecord>& balls) {
  CPacket p(MT_BIA_INIT_BALLS);
  WriteBalls(p, balls);
  return p;
}

std::vector<CBallRecord> ReadInitBalls(CPacket& p) {
  p.Pos = 0;
  return ReadBalls(p);
}

// 32 bytes: four doubles and no ClientId.
CPacket WriteStrikeRequest(const CStrike& s) {
  CPacket p(MT_BIA_PUSH);
  p.WriteDouble(s.ForceX);
  p.WriteDouble(s.ForceY);
  p.WriteDouble(s.SpinX);
  p.WriteDouble(s.SpinY);
  return p;
}

// ClientId stays 0, and the doubles are taken as they come, NaN and infinity included; IsFinite is
// the separate test for that.
CStrike ReadStrikeRequest(CPacket& p) {
  p.Pos = 0;
  CStrike s;
  s.ForceX = p.ReadDouble();
  s.ForceY = p.ReadDouble();
  s.SpinX = p.ReadDouble();
  s.SpinY = p.ReadDouble();
  return s;
}

// Same message id as the request but 36 bytes, with ClientId in front. The id does not tell the
// two apart, so the reader has to be chosen by direction; the wrong one would read each double 4
// bytes off.
CPacket WriteStrikeRelay(const CStrike& s) {
  CPacket p(MT_BIA_PUSH);
  p.WriteInt(s.ClientId);
  p.WriteDouble(s.ForceX);
  p.WriteDouble(s.ForceY);
  p.WriteDouble(s.SpinX);
  p.WriteDouble(s.SpinY);
  return p;
}

CStrike ReadStrikeRelay(CPacket& p) {
  p.Pos = 0;
  CStrike s;
  s.ClientId = p.ReadInt();
  s.ForceX = p.ReadDouble();
  s.ForceY = p.ReadDouble();
  s.SpinX = p.ReadDouble();
  s.SpinY = p.ReadDouble();
  return s;
}

bool IsFinite(const CStrike& s) {
  return std::isfinite(s.ForceX) && std::isfinite(s.ForceY) && std::isfinite(s.SpinX) && std::isfinite(s.SpinY);
}

// BallCount is not written: the count on the wire is Balls.size(), and the reader fills BallCount
// from it.
CPacket WriteShotReport(const CShotReport& r) {
  CPacket p(MT_BIA_PUSH_END);
  WriteBalls(p, r.Balls);
  WriteIds(p, r.Fallen);
  WriteIds(p, r.Pocketed);
  p.WriteInt(r.FirstFall);
  p.WriteInt(r.FirstTouchedBall);
  p.WriteInt(r.TouchedBall);
  p.WriteInt(r.TouchedCushion);
  p.WriteInt(r.BallsAtCushions);
  return p;
}

CShotReport ReadShotReport(CPacket& p) {
  p.Pos = 0;
  CShotReport r;
  // BallCount keeps the raw count. If 16 records are sent and one has id 20, BallCount is 16 while
  // Balls holds 15, which shows that a record was dropped.
  r.Balls = ReadBalls(p, &r.BallCount);
  r.Fallen = ReadIds(p);
  r.Pocketed = ReadIds(p);
  r.FirstFall = p.ReadInt();
  r.FirstTouchedBall = p.ReadInt();
  r.TouchedBall = p.ReadInt();
  r.TouchedCushion = p.ReadInt();
  r.BallsAtCushions = p.ReadInt();
  return r;
}

// Shares its message id with the shot report, and both begin with the ball list. What follows
// differs, so here too the direction decides which reader fits.
CPacket WriteTableState(const CTableState& t) {
  CPacket p(MT_BIA_PUSH_END);
  WriteBalls(p, t.Balls);
  p.WriteInt(t.RestoreBall0);
  return p;
}

CTableState ReadTableState(CPacket& p) {
  p.Pos = 0;
  CTableState t;
  t.Balls = ReadBalls(p);
  t.RestoreBall0 = p.ReadInt();
  return t;
}

CPacket WriteInitPlayerBalls(const CPlayerBalls& b) {
  CPacket p(MT_BIA_INIT_PLAYER_BALLS);
  p.WriteInt(b.ClientId);
  p.WriteInt(b.StartIndex);
  WriteIds(p, b.Balls);
  return p;
}

CPlayerBalls ReadInitPlayerBalls(CPacket& p) {
  p.Pos = 0;
  CPlayerBalls b;
  b.ClientId = p.ReadInt();
  b.StartIndex = p.ReadInt();
  b.Balls = ReadIds(p);
  return b;
}

CPacket WriteRemovePlayerBalls(const CRemoveBalls& r) {
  CPacket p(MT_BIA_REMOVE_PLAYER_BALLS);
  p.WriteInt(r.ClientId);
  p.WriteInt(static_cast<std::int32_t>(r.Balls.size()));
  // AddBall8 sits between the count and the ids, so WriteIds, which writes them back to back,
  // cannot be used here.
  p.WriteInt(r.AddBall8);
  for (int id : r.Balls) p.WriteInt(id);
  return p;
}

CRemoveBalls ReadRemovePlayerBalls(CPacket& p) {
  p.Pos = 0;
  CRemoveBalls r;
  r.ClientId = p.ReadInt();
  const std::int32_t n = p.ReadInt();
  r.AddBall8 = p.ReadInt();
  r.Balls = ReadIdsOf(p, n);
  return r;
}

CPacket WriteShootFoul(const CFoul& f) {
  CPacket p(MT_BIA_SHOOT_FOUL);
  p.WriteInt(f.Flag);
  // The text takes 200 bytes whatever its length, so the payload is 204 bytes; longer text is cut.
  p.WriteString(f.Text, FOUL_TEXT_LENGTH);
  return p;
}

CFoul ReadShootFoul(CPacket& p) {
  p.Pos = 0;
  CFoul f;
  f.Flag = p.ReadInt();
  f.Text = p.ReadString(FOUL_TEXT_LENGTH);
  return f;
}

CPacket WriteNoResponse(const CNoResponse& n) {
  CPacket p(MT_BIA_NO_RESPONSE);
  p.WriteInt(n.ClientId);
  p.WriteInt(n.Seconds);
  return p;
}

CNoResponse ReadNoResponse(CPacket& p) {
  p.Pos = 0;
  CNoResponse n;
  n.ClientId = p.ReadInt();
  n.Seconds = p.ReadInt();
  return n;
}

// Each player takes 40 bytes, including a zero placeholder after ClientId. Two players give 4 + 80
// + 4 = 88 bytes of payload.
CPacket WriteGameResult(const CGameResult& r) {
  CPacket p(MT_BIA_GAME_RESULT);
  p.WriteInt(static_cast<std::int32_t>(r.Players.size()));
  for (const CResultRecord& c : r.Players) {
    p.WriteInt(c.ClientId);
    p.WriteInt(0);
    p.WriteInt(c.Place);
    p.WriteDouble(c.Gold);
    p.WriteDouble(c.GoldAdd);
    p.WriteInt(c.Elo);
    p.WriteInt(c.EloAdd);
    p.WriteInt(c.Score);
  }
  p.WriteInt(r.Exit);
  return p;
}

CGameResult ReadGameResult(CPacket& p) {
  p.Pos = 0;
  CGameResult r;
  // Six ints and two doubles, 40 bytes. Change it together with the fields read below.
  const int n = p.ClampCount(p.ReadInt(), 4 * 6 + 8 * 2);
  for (int i = 0; i < n; ++i) {
    CResultRecord c;
    c.ClientId = p.ReadInt();
    p.ReadInt();
    c.Place = p.ReadInt();
    c.Gold = p.ReadDouble();
    c.GoldAdd = p.ReadDouble();
    c.Elo = p.ReadInt();
    c.EloAdd = p.ReadInt();
    c.Score = p.ReadInt();
    r.Players.push_back(c);
  }
  // Exit has no fixed offset: it is found only because the loop has consumed each record in full.
  r.Exit = p.ReadInt();
  return r;
}

CPacket WriteGameData(const CGameData& d) {
  CPacket p(rackmoor::wire::MT_GAME_DATA);
  WriteBalls(p, d.Balls);
  p.WriteInt(d.RestoreBall0);
  WriteIds(p, d.Dropped);
  WriteIds(p, d.Killed);
  // Two player slots are written without a count, so the reader can rely on both. A missing player
  // becomes a default slot with StartIndex -1 and an empty list, 16 bytes; players beyond the
  // second are left out.
  for (std::size_t i = 0; i < 2; ++i) {
    const CGameDataPlayer none;
    const CGameDataPlayer& pl = i < d.Players.size() ? d.Players[i] : none;
    p.WriteInt(pl.ClientId);
    p.WriteInt(pl.StartIndex);
    p.WriteInt(pl.GameTime);
    WriteIds(p, pl.Balls);
  }
  p.WriteInt(d.TurnClientId);
  p.WriteInt(d.TurnTime);
  p.WriteInt(d.CueId);
  p.WriteInt(d.LevelForce);
  p.WriteInt(d.LevelAim);
  p.WriteInt(d.LevelSpin);
  p.WriteInt(0);
  return p;
}

CGameData ReadGameData(CPacket& p) {
  p.Pos = 0;
  CGameData d;
  d.Balls = ReadBalls(p);
  d.RestoreBall0 = p.ReadInt();
  {
    // Read and dropped: any int, not only ball ids.
    const int n = p.ClampCount(p.ReadInt(), 4);
    for (int i = 0; i < n; ++i) d.Dropped.push_back(p.ReadInt());
  }
  d.Killed = ReadIds(p);
  // Mirrors the two fixed slots, so Players has two entries here even when the sender had fewer.
  // Their ball lists vary in length, so the slots must be read in order.
  for (int i = 0; i < 2; ++i) {
    CGameDataPlayer pl;
    pl.ClientId = p.ReadInt();
    pl.StartIndex = p.ReadInt();
    pl.GameTime = p.ReadInt();
    pl.Balls = ReadIds(p);
    d.Players.push_back(std::move(pl));
  }
  d.TurnClientId = p.ReadInt();
  d.TurnTime = p.ReadInt();
  d.CueId = p.ReadInt();
  d.LevelForce = p.ReadInt();
  d.LevelAim = p.ReadInt();
  d.LevelSpin = p.ReadInt();
  p.ReadInt();
  return d;
}

CPacket WriteUpdateCue(double r) {
  CPacket p(MT_BIA_UPDATE_CUE);
  p.WriteDouble(r);
  return p;
}

CPacket WriteUpdateSpin(double x, double y) {
  CPacket p(MT_BIA_UPDATE_SPIN);
  p.WriteDouble(x);
  p.WriteDouble(y);
  return p;
}

CPacket WriteUpdateForce(double d) {
  CPacket p(MT_BIA_UPDATE_FORCE);
  p.WriteDouble(d);
  return p;
}

// finished is written as given, and the coordinates are not checked here; ReadAim tests them on
// arrival.
CPacket WriteUpdateBall0(double x, double y, int finished) {
  CPacket p(MT_BIA_UPDATE_BALL0);
  p.WriteDouble(x);
  p.WriteDouble(y);
  p.WriteInt(finished);
  return p;
}

bool ReadAim(CPacket& p, CAim& out) {
  p.Pos = 0;
  // Clears what an earlier call left in out: cue and force messages set only A, so B and Finished
  // would otherwise keep old values.
  out = CAim{};
  switch (p.Id) {
    case MT_BIA_UPDATE_CUE:
    case MT_BIA_UPDATE_FORCE:
      out.A = p.ReadDouble();
      return std::isfinite(out.A);
    case MT_BIA_UPDATE_SPIN:
      out.A = p.ReadDouble();
      out.B = p.ReadDouble();
      return std::isfinite(out.A) && std::isfinite(out.B);
    case MT_BIA_UPDATE_BALL0:
      out.A = p.ReadDouble();
      out.B = p.ReadDouble();
      out.Finished = p.ReadInt();
      return std::isfinite(out.A) && std::isfinite(out.B);
    default:
      // Another id returns false with out zeroed and nothing read beyond the reset of Pos.
      return false;
  }
}

}  // namespace rackmoor::wire::match
