/*
 * Plays a client's side of a match by turning incoming packets into table changes and replies.
 * OnPacket is the entry point: turn packets prepare the table and, for the client's own turn, lead
 * through PlayTurn to PlanStrike and then PlayShot, which also serves the opponent's relayed
 * strikes. The local simulation yields only a report; the table state sent by the server
 * afterwards overwrites the balls. Groups and target must be up to date before a turn is played,
 * since the planner reads them.
 */
#include "referee/sim_client.h"

#include <algorithm>
#include <cmath>

#include "bot/bot.h"
#include "bot/search.h"
#include "wire/protocol.h"

namespace referee {

using namespace rackmoor::wire::pool;
namespace CCommon = rackmoor::wire;

matchwire::CStrike PlanStrike(CPool& Pool, int Group, int Level, double MaxForce) {
  // Higher levels search first. A search that finds no direction falls through to the plain
  // planner below, so a stroke is still produced.
  if (Level > bot::kMinLevel) {
    bot::Search search(Pool);
    bot::Seat seat;
    seat.Group = Group;
    seat.MaxForce = MaxForce;
    // A weak cue may have less full power than the default minimum, which would leave an empty
    // force range.
    seat.MinForce = std::min(seat.MinForce, MaxForce);
    const bot::ShotPlan plan = search.Plan(Pool, seat, Level, Pool.ObjectCue);
    if (plan.Direction != CVector3::zero) {
      matchwire::CStrike s;
      s.ForceX = plan.Direction.x * plan.Force;
      s.ForceY = plan.Direction.y * plan.Force;
      s.SpinX = plan.Spin.x;
      s.SpinY = plan.Spin.y;
      return s;
    }
  }
  CBot bot(&Pool, nullptr);
  bot.PoolClient.TargetId = Group;
  // No cut thinner than 85 degrees: nearer 90 the fixed stroke grazes the ball or misses it by
  // rounding and leaves the table as it was, and two seats on the 8 would then repeat it forever.
  bot.MinCutCosine = CBot::kUnattendedMinCutCosine;
  CVector3 dir = bot.CalculateShoot();
  // Snookered (no ball of the group in a clear line): play at the nearest one anyway. A fixed
  // stroke that touches nothing can leave the table as it was, and when both seats are snookered
  // the frame then repeats the same pair of strokes forever; contact moves the blocking balls.
  if (dir == CVector3::zero) dir = CBot::NearestLegalBall(Pool, Group);
  // Last resort: a zero vector has no direction to normalise, so the stroke goes along +x.
  if (dir == CVector3::zero) dir = CVector3(1.0, 0.0, 0.0);
  dir = dir.normalized();
  // Within the weakest cue's full power, so any seat may play it.
  const double force = 28.0;
  // Direction (3, 4) normalises to (0.6, 0.8) and gives the impulse (16.8, 22.4), whose length is
  // 28.
  matchwire::CStrike s;
  s.ForceX = dir.x * force;
  s.ForceY = dir.y * force;
  return s;
}

CSimClient::CSimClient(const TableLayout& Layout, int ClientId) : clientId_(ClientId), table_(Layout) {}

// Forces one ball to the recorded state. A live ball is stopped and moved, a pocketed one is
// brought back, and a ball already down is not killed twice.
void CSimClient::ApplyBall(const matchwire::CBallRecord& r) {
  CPool& pool = table_.Pool();
  CBall& b = pool.BallList[static_cast<std::size_t>(r.Id)];
  if (r.Alive == 1) {
    b.SetVelocity(CVector3::zero);
    if (b.IsAlive()) b.SetAllPosition(CVector3(r.X, r.Y, 0.0));
    else pool.RestoreBall(r.Id, r.X, r.Y);
  } else if (b.IsAlive()) {
    pool.KillBall(r.Id);
  }
}

void CSimClient::PlayShot(double fx, double fy, double sx, double sy, std::vector<CPacket>& Out) {
  table_.Strike(fx, fy, sx, sy);
  table_.RunUntilRest();
  LastReport = matchwire::ReportOfTable(table_.Pool());
  Out.push_back(matchwire::WriteShotReport(LastReport));
}

void CSimClient::PlayTurn(std::vector<CPacket>& Out) {
  // Nothing is sent and the turn is not counted, so it lasts until the server ends it.
  if (Passive) return;
  ++Turns;
  const matchwire::CStrike s = Stroke ? Stroke(table_.Pool()) : PlanStrike(table_.Pool(), groups_[0]);
  // The cue angle is in degrees from +x, so an impulse of (0, 28) gives 90. Replies stay in the
  // order cue, strike, report.
  Out.push_back(matchwire::WriteUpdateCue(std::atan2(s.ForceY, s.ForceX) * 180.0 / M_PI));
  Out.push_back(matchwire::WriteStrikeRequest(s));
  if (OnStruck) OnStruck();
  PlayShot(s.ForceX, s.ForceY, s.SpinX, s.SpinY, Out);
}

void CSimClient::OnPacket(CPacket& Packet, std::vector<CPacket>& Out) {
  switch (Packet.Id) {
    case CCommon::MT_GAME_CLIENT_JOIN:
      ++seats_;
      Seated = seats_;
      // Ready goes out when the second seat fills, but not during a game.
      if (seats_ == 2 && !InGame) Out.push_back(CPacket(CCommon::MT_READY));
      return;
    case CCommon::MT_GAME_CLIENT_LEFT:
      seats_ = std::max(0, seats_ - 1);
      Seated = seats_;
      return;
    case MT_BIA_GAME_START:
      InGame = true;
      group_ = -1;
      groups_[0] = groups_[1] = -1;
      table_.Rack(0);
      return;
    case MT_BIA_INIT_BALLS:
      for (const auto& b : matchwire::ReadInitBalls(Packet)) table_.Pool().InitBall(b.Id, b.X, b.Y, b.Alive == 1);
      return;
    case MT_BIA_SET_TURN: {
      const matchwire::CTurn t = matchwire::ReadTurn(Packet);
      table_.BeginTurn(t.Break == 1, t.Foul == 1, t.LevelSpin);
      // The target follows the player on turn and must be set before PlayTurn.
      table_.Pool().TargetId = t.ClientId == clientId_ ? groups_[0] : groups_[1];
      if (t.ClientId == clientId_) PlayTurn(Out);
      return;
    }
    case MT_BIA_PUSH: {
      const matchwire::CStrike s = matchwire::ReadStrikeRelay(Packet);
      // The client's own strike was already simulated in PlayTurn; replaying the relay would
      // strike twice.
      if (s.ClientId == clientId_ || !matchwire::IsFinite(s)) return;
      PlayShot(s.ForceX, s.ForceY, s.SpinX, s.SpinY, Out);
      return;
    }
    case MT_BIA_UPDATE_BALL0: {
      matchwire::CAim a;
      if (matchwire::ReadAim(Packet, a)) table_.Pool().SetBallPosition(0, CVector3(a.A, a.B, 0.0));
      return;
    }
    case MT_BIA_PUSH_END: {
      const matchwire::CTableState t = matchwire::ReadTableState(Packet);
      for (const auto& r : t.Balls) ApplyBall(r);
      // Comes after the records, which may have just killed the cue ball.
      if (t.RestoreBall0 == 1) table_.Pool().RestoreBall0();
      return;
    }
    case MT_BIA_INIT_PLAYER_BALLS: {
      const matchwire::CPlayerBalls b = matchwire::ReadInitPlayerBalls(Packet);
      groups_[b.ClientId == clientId_ ? 0 : 1] = b.StartIndex;
      if (b.ClientId == clientId_) group_ = b.StartIndex;
      return;
    }
    case MT_BIA_REMOVE_PLAYER_BALLS: {
      const matchwire::CRemoveBalls r = matchwire::ReadRemovePlayerBalls(Packet);
      // A cleared group, 1 or 9, becomes 8, so the next plan aims at the 8-ball.
      if (r.AddBall8 == 1) groups_[r.ClientId == clientId_ ? 0 : 1] = 8;
      if (r.ClientId == clientId_ && r.AddBall8 == 1) group_ = 8;
      return;
    }
    case CCommon::MT_GAME_DATA: {
      // Back into a running game: the table, the groups and the turn in one message.
      const matchwire::CGameData d = matchwire::ReadGameData(Packet);
      InGame = true;
      table_.Rack(0);
      // Only live balls are placed here; pocketed ones are taken down below in the order of the
      // Killed list.
      for (const auto& r : d.Balls)
        if (r.Alive == 1) ApplyBall(r);
      if (d.RestoreBall0 == 1) table_.Pool().RestoreBall0();
      for (int id : d.Killed)
        if (table_.Pool().BallList[static_cast<std::size_t>(id)].IsAlive()) table_.Pool().KillBall(id);
      for (const auto& p : d.Players) {
        groups_[p.ClientId == clientId_ ? 0 : 1] = p.StartIndex;
        if (p.ClientId == clientId_) group_ = p.StartIndex;
      }
      table_.BeginTurn(false, false, d.LevelSpin);
      table_.Pool().TargetId = d.TurnClientId == clientId_ ? groups_[0] : groups_[1];
      if (d.TurnClientId == clientId_) PlayTurn(Out);
      return;
    }
    case MT_BIA_SET_BALL_8:
      table_.Pool().RestoreBall8();
      return;
    case MT_BIA_GAME_RESULT: {
      const matchwire::CGameResult r = matchwire::ReadGameResult(Packet);
      InGame = false;
      ++Results;
      for (const auto& p : r.Players)
        if (p.ClientId == clientId_) {
          LastPlace = p.Place;
          Gold = p.Gold;
          Elo = p.Elo;
        }
      // The seats are still counted, so a rematch needs no new join packets before this ready.
      Out.push_back(CPacket(Rematch ? CCommon::MT_READY : CCommon::MT_QUIT_GAME));
      return;
    }
    default:
      return;
  }
}

}  // namespace referee
