#include "referee/match.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "wire/protocol.h"

namespace referee {

using namespace rackmoor::wire::pool;
namespace CCommon = rackmoor::wire;

namespace {

constexpr int JOIN_NAME_LENGTH = CCommon::MAX_USERNAME_LENGTH;
// The pool game kind and the table stages the clients know.
constexpr int APP_BIA = 9;
constexpr int GS_WAITING_ROOM = 0;
constexpr int GS_PLAYING = 4;

// The notice texts of the judged fouls (the local matches show the same ones).
const char* FoulText(rules::EShootFoul Foul) {
  switch (Foul) {
    case rules::EShootFoul::Ball0Fall: return "The cue ball falls down";
    case rules::EShootFoul::DontTouchBall: return "The cue ball did not strike another ball";
    case rules::EShootFoul::DontTouchCushion: return "No ball hit the rail";
    case rules::EShootFoul::TouchWrongBall: return "The cue ball strikes wrong ball";
    case rules::EShootFoul::DontTouchCushion4: return "Illegal break: fewer than four balls hit the rail";
    case rules::EShootFoul::Timeout: return "Time out";
    case rules::EShootFoul::Ball8Fall:
    case rules::EShootFoul::None: break;
  }
  return "";
}

// The first ball whose record differs, for the desync log; -1 when only the shot records differ.
int FirstDifferingBall(const matchwire::CShotReport& a, const matchwire::CShotReport& b) {
  const std::size_t n = std::min(a.Balls.size(), b.Balls.size());
  for (std::size_t i = 0; i < n; ++i)
    if (!(a.Balls[i] == b.Balls[i])) return a.Balls[i].Id;
  return a.Balls.size() == b.Balls.size() ? -1 : static_cast<int>(n);
}

// The shot as both tables played it: every ball and the shot's records. The pocketed-since-start
// list is history, not the shot: a client that came back into a running game rebuilt its table
// from the game data and cannot have it.
bool SameShot(const matchwire::CShotReport& a, const matchwire::CShotReport& b) {
  return a.Balls == b.Balls && a.Fallen == b.Fallen && a.FirstFall == b.FirstFall &&
         a.FirstTouchedBall == b.FirstTouchedBall && a.TouchedBall == b.TouchedBall &&
         a.TouchedCushion == b.TouchedCushion && a.BallsAtCushions == b.BallsAtCushions;
}

}  // namespace

int EloGain(int WinnerElo, int LoserElo, int K) {
  const double expected = 1.0 / (1.0 + std::pow(10.0, (LoserElo - WinnerElo) / 400.0));
  return std::max(1, static_cast<int>(std::lround(K * (1.0 - expected))));
}

CMatch::CMatch(const CMatchConfig& Config, const TableLayout& Layout, int TableId, double Stake, std::uint64_t Seed,
               IMatchHost& Host)
    : config_(Config), tableId_(TableId), stake_(Stake), seed_(Seed), host_(Host), table_(Layout),
      matchKey_(std::to_string(TableId)) {}

std::string CMatch::GameKey() const { return matchKey_ + "-" + std::to_string(games_); }

std::int64_t CMatch::AccountAt(int Chair) const {
  if (Chair < 0 || Chair > 1 || !seats_[Chair].InUse || seats_[Chair].Player.IsHouse) return 0;
  return seats_[Chair].Player.AccountId;
}

int CMatch::PlayerCount() const { return (seats_[0].InUse ? 1 : 0) + (seats_[1].InUse ? 1 : 0); }

bool CMatch::HasAccount(std::int64_t AccountId) const {
  for (const Seat_& s : seats_)
    if (s.InUse && !s.Player.IsHouse && s.Player.AccountId == AccountId) return true;
  return false;
}

bool CMatch::HasHouse() const {
  for (const Seat_& s : seats_)
    if (s.InUse && s.Player.IsHouse) return true;
  return false;
}

int CMatch::SeatOf(int ClientId) const {
  for (int c = 0; c < 2; ++c)
    if (seats_[c].InUse && seats_[c].Player.ClientId == ClientId) return c;
  return -1;
}

void CMatch::SendTo(int Chair, const CPacket& Packet) {
  const Seat_& s = seats_[Chair];
  if (s.InUse && s.Connected && !s.Player.IsHouse) host_.Send(s.Player.ClientId, Packet);
}

void CMatch::SendAll(const CPacket& Packet) {
  SendTo(0, Packet);
  SendTo(1, Packet);
  for (int v : Viewers) host_.Send(v, Packet);
}

void CMatch::Refuse(int ClientId, const std::string& Why) {
  ++stats_.Refused;
  host_.Log("table " + std::to_string(tableId_) + ": refused from client " + std::to_string(ClientId) + ": " + Why);
}

CPacket CMatch::JoinResult() const {
  CPacket p(CCommon::MT_JOIN_GAME_RESULT);
  p.WriteInt(APP_BIA);
  p.WriteInt(0);
  p.WriteInt(tableId_);
  p.WriteInt(0);
  p.WriteInt(InGame() ? GS_PLAYING : GS_WAITING_ROOM);
  p.WriteDouble(stake_);
  p.WriteInt(15);
  return p;
}

CPacket WriteClientJoin(const CPlayerInfo& pl, int Chair, bool Owner, bool Viewer) {
  CPacket p(CCommon::MT_GAME_CLIENT_JOIN);
  p.WriteInt(pl.ClientId);
  p.WriteInt(static_cast<std::int32_t>(pl.AccountId));
  p.WriteInt(Chair);
  p.WriteInt(Owner ? 1 : 0);
  p.WriteInt(Viewer ? 1 : 0);
  p.WriteInt(0);
  p.WriteInt(pl.Exp);
  p.WriteDouble(pl.Gold);
  p.WriteStringUTF(pl.UserName, JOIN_NAME_LENGTH);
  p.WriteInt(pl.AvatarId);
  p.WriteStringUTF(pl.RealName, JOIN_NAME_LENGTH);
  p.WriteString("", CCommon::MAX_URL_LENGTH);
  p.WriteInt(1);
  p.WriteInt(pl.Level);
  p.WriteInt(0);
  p.WriteInt(0);
  p.WriteInt(0);
  p.WriteString(pl.CountryCode, CCommon::MAX_VERSION_LENGTH);
  p.WriteInt(0);
  p.WriteString("", JOIN_NAME_LENGTH);
  p.WriteInt(pl.Elo);
  p.WriteInt(0);
  p.WriteString("", JOIN_NAME_LENGTH);
  return p;
}

CPacket CMatch::JoinPacket(int Chair) const {
  return WriteClientJoin(seats_[Chair].Player, Chair, Chair == owner_, false);
}

CPacket CMatch::StagePacket(int Stage, int Time) const {
  CPacket p(CCommon::MT_SET_GAME_STAGE);
  p.WriteInt(Stage);
  p.WriteInt(Time);
  return p;
}

int CMatch::Seat(const CPlayerInfo& Player, double Now) {
  if (HasClient(Player.ClientId)) return SeatOf(Player.ClientId);
  int chair = -1;
  for (int c = 0; c < 2 && chair < 0; ++c)
    if (!seats_[c].InUse) chair = c;
  if (chair < 0 || InGame()) return -1;
  Seat_& s = seats_[chair];
  s = Seat_{};
  s.InUse = true;
  s.Player = Player;
  if (owner_ < 0) owner_ = chair;
  // A house player is ready at once; people say so from the matchmaking screen.
  s.Ready = Player.IsHouse;
  if (stage_ == EStage::Result) stage_ = EStage::Waiting;
  stageSince_ = Now;
  SendTo(chair, JoinResult());
  for (int c = 0; c < 2; ++c)
    if (seats_[c].InUse) SendTo(chair, JoinPacket(c));
  SendTo(Other(chair), JoinPacket(chair));
  return chair;
}

void CMatch::OnMessage(int ClientId, CPacket& Packet, double Now) {
  const int chair = SeatOf(ClientId);
  if (chair < 0) {
    Refuse(ClientId, "match message " + std::to_string(Packet.Id) + " from a client not seated at this table");
    return;
  }
  switch (Packet.Id) {
    case CCommon::MT_READY:
      if (InGame() || stage_ == EStage::Committing) return;
      if (RefuseBrokeRematch(Now)) return;
      seats_[chair].Ready = true;
      // A strike of the game that ended is still being re-played: its end starts the game.
      if (IsFull() && seats_[0].Ready && seats_[1].Ready && !simulating_) StartGame(Now);
      return;
    case CCommon::MT_QUIT_GAME:
      Leave(ClientId, Now);
      return;
    case CCommon::MT_GAME_CHAT: {
      Packet.Pos = 0;
      Packet.ReadInt();  // the sender the client claims: the seat says who it is
      CPacket out(CCommon::MT_GAME_CHAT);
      out.WriteInt(ClientId);
      out.WriteStringUTFVariable(Packet.ReadStringVariable().substr(0, 200));
      SendAll(out);
      return;
    }
    case CCommon::MT_GAME_EMOTION: {
      Packet.Pos = 0;
      CPacket out(CCommon::MT_GAME_EMOTION);
      out.WriteInt(ClientId);
      out.WriteInt(Packet.ReadInt());
      SendAll(out);
      return;
    }
    case MT_BIA_PUSH:
      OnStrike(chair, matchwire::ReadStrikeRequest(Packet), Now);
      return;
    case MT_BIA_PUSH_END:
      OnReport(chair, Packet);
      return;
    case MT_BIA_UPDATE_CUE:
    case MT_BIA_UPDATE_SPIN:
    case MT_BIA_UPDATE_FORCE:
    case MT_BIA_UPDATE_BALL0:
      OnAim(chair, Packet, Now);
      return;
    default:
      Refuse(ClientId, "message " + std::to_string(Packet.Id) + " is not a match message");
      return;
  }
}

void CMatch::StartGame(double Now) {
  ++games_;
  stage_ = EStage::Playing;
  stageSince_ = Now;
  for (Seat_& s : seats_) {
    s.Ready = s.Player.IsHouse;
    s.GameTime = config_.MatchClock;
    s.Balls = rules::CSeat{};
  }
  table_.Rack(seed_ + static_cast<std::uint64_t>(games_) * 0x9E3779B97F4A7C15ULL);
  SendAll(StagePacket(GS_PLAYING, config_.MatchClock));
  std::vector<matchwire::CClock> clocks;
  for (const Seat_& s : seats_) clocks.push_back({s.Player.ClientId, ClockSeconds(s.GameTime)});
  SendAll(matchwire::WriteGameStart(clocks));
  SendAll(matchwire::WriteInitBalls(Balls()));
  // The owner breaks the first game; afterwards the last game's loser.
  break_ = true;
  const int breaker = games_ == 1 ? std::max(owner_, 0) : turn_ >= 0 ? turn_ : 0;
  BeginTurn(breaker, false, Now);
}

void CMatch::BeginTurn(int Chair, bool Foul, double Now) {
  turn_ = Chair;
  turnStart_ = Now;
  warned_ = false;
  struck_ = false;
  ballInHand_ = break_ || Foul;
  foul_ = Foul;
  stage_ = EStage::Playing;
  for (Seat_& s : seats_) {
    s.Reported = false;
    s.AimCount = 0;
  }
  const CPlayerInfo& p = seats_[Chair].Player;
  table_.BeginTurn(break_, Foul, p.LevelSpin);
  table_.Pool().TargetId = seats_[Chair].Balls.Group;
  matchwire::CTurn t;
  t.ClientId = p.ClientId;
  // A turn never outlasts the mover's match clock; the ring shows what is really left.
  t.TurnTime = std::min(config_.TurnTime, ClockSeconds(seats_[Chair].GameTime));
  t.Break = break_ ? 1 : 0;
  t.Foul = Foul ? 1 : 0;
  t.CueId = p.CueId;
  t.LevelForce = p.LevelForce;
  t.LevelAim = p.LevelAim;
  t.LevelSpin = p.LevelSpin;
  t.GameTime = ClockSeconds(seats_[Chair].GameTime);
  SendAll(matchwire::WriteTurn(t));
  host_.TurnBegan(tableId_);
  if (p.IsHouse) host_.HouseTurn(tableId_);
}

bool CMatch::HouseOnTurn() const {
  return stage_ == EStage::Playing && !struck_ && turn_ >= 0 && seats_[turn_].Player.IsHouse;
}

matchwire::CStrike CMatch::PlanHouseStrike() {
  const int force = turn_ >= 0 ? seats_[turn_].Player.LevelForce : 0;
  // Just inside the cue's full power, which the strike check allows.
  return PlanStrike(table_.Pool(), HouseGroup(), config_.HouseLevel, rules::FullPowerImpulse(force) * (1.0 - 1e-9));
}

int CMatch::HouseGroup() const { return turn_ >= 0 ? seats_[turn_].Balls.Group : rules::GROUP_OPEN; }

void CMatch::HouseStrike(const matchwire::CStrike& Strike, double Now) {
  if (!HouseOnTurn()) return;
  OnStrike(turn_, Strike, Now);
}

void CMatch::OnStrike(int Chair, const matchwire::CStrike& Strike, double Now) {
  const int id = seats_[Chair].Player.ClientId;
  if (stage_ != EStage::Playing) return Refuse(id, "strike outside a running turn");
  if (Chair != turn_) return Refuse(id, "strike from the player not on turn");
  if (struck_) return Refuse(id, "second strike in one turn");
  if (!matchwire::IsFinite(Strike)) return Refuse(id, "strike with a value that is not a number");
  const double force = std::hypot(Strike.ForceX, Strike.ForceY);
  const CPlayerInfo& p = seats_[Chair].Player;
  // A cue gives at most its full-power impulse (rounding of the client's own product allowed).
  if (force > rules::FullPowerImpulse(p.LevelForce) * (1.0 + 1e-9) + 1e-9)
    return Refuse(id, "strike harder than the player's cue can give");
  if (std::hypot(Strike.SpinX, Strike.SpinY) > 1.0 + 1e-9) return Refuse(id, "spin outside the cue ball");
  // The clock ran out before the strike arrived (between two ticks): the frame is already lost.
  if (ClockLeft(Now) <= 0) {
    Refuse(id, "strike after the match clock ran out");
    return ClockOut(Now);
  }

  struck_ = true;
  stage_ = EStage::Judging;
  // The mover's match clock pays for the time taken, fractions included: a quick player's
  // clock runs down too, so an endless frame still ends.
  seats_[Chair].GameTime = ClockLeft(Now);
  matchwire::CStrike relay = Strike;
  relay.ClientId = id;
  SendAll(matchwire::WriteStrikeRelay(relay));

  for (Seat_& s : seats_) s.Reported = s.Player.IsHouse || !s.Connected;
  const bool nobodyReports = seats_[0].Reported && seats_[1].Reported;
  ballsBefore_ = Balls();
  killedBefore_.assign(table_.Pool().BallsInPocket.begin(), table_.Pool().BallsInPocket.end());
  hasEarly_[0] = hasEarly_[1] = false;
  simulating_ = true;
  const std::uint64_t shot = ++shot_;
  table_.Strike(Strike.ForceX, Strike.ForceY, Strike.SpinX, Strike.SpinY);
  struct Replay {
    bool Rested = false;
    double Seconds = 0;
  };
  auto replay = std::make_shared<Replay>();
  host_.Simulate(
      [this, replay] {
        const auto t0 = std::chrono::steady_clock::now();
        replay->Rested = table_.RunUntilRest();
        replay->Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      },
      [this, replay, shot, nobodyReports, Now] { FinishStrike(shot, replay->Rested, replay->Seconds, nobodyReports, Now); });
}

void CMatch::FinishStrike(std::uint64_t Shot, bool Rested, double Seconds, bool NobodyReports, double Now) {
  simulating_ = false;
  stats_.RefereeSeconds += Seconds;
  ++stats_.Shots;
  if (!Rested) host_.Log("table " + std::to_string(tableId_) + ": a shot did not come to rest within the step limit");
  // The game ended while the strike was re-played (a player left): nothing is left to judge; a
  // rematch both players asked for meanwhile starts now.
  if (Shot != shot_ || stage_ != EStage::Judging) {
    if (stage_ == EStage::Result && IsFull() && seats_[0].Ready && seats_[1].Ready) StartGame(Now);
    return;
  }
  expected_ = matchwire::ReportOfTable(table_.Pool());
  // The clients need as long as the shot runs on their screens; then their reports are due.
  const double shotSeconds = table_.Pool().StepCount * static_cast<double>(CPool::FIXED_STEP);
  judgeAt_ = Now + shotSeconds + config_.ReportGrace;
  // Nobody who watches: the shot still takes its time on the table before the next turn.
  if (NobodyReports) {
    judgeAt_ = Now + shotSeconds;
    waitForShot_ = true;
  } else {
    waitForShot_ = false;
  }
  for (int c = 0; c < 2; ++c)
    if (hasEarly_[c]) {
      hasEarly_[c] = false;
      CheckReport(c, early_[c]);
    }
}

void CMatch::OnReport(int Chair, CPacket& Packet) {
  Seat_& s = seats_[Chair];
  const int id = s.Player.ClientId;
  if (stage_ != EStage::Judging) return Refuse(id, "shot report for a shot that was not struck");
  if (s.Reported) return Refuse(id, "second shot report for one shot");
  s.Reported = true;
  matchwire::CShotReport r = matchwire::ReadShotReport(Packet);
  if (simulating_) {
    // Checked against the re-play once it is done.
    early_[Chair] = std::move(r);
    hasEarly_[Chair] = true;
    return;
  }
  CheckReport(Chair, r);
}

void CMatch::CheckReport(int Chair, const matchwire::CShotReport& r) {
  const int id = seats_[Chair].Player.ClientId;
  if (r.BallCount != matchwire::BALL_COUNT || static_cast<int>(r.Balls.size()) != matchwire::BALL_COUNT) {
    ++stats_.Desyncs;
    host_.Log("table " + std::to_string(tableId_) + ": desync from client " + std::to_string(id) + ": report of " +
              std::to_string(r.BallCount) + " balls");
    return;
  }
  if (!SameShot(r, expected_)) {
    ++stats_.Desyncs;
    host_.Log("table " + std::to_string(tableId_) + ": desync from client " + std::to_string(id) +
              ": first differing ball " + std::to_string(FirstDifferingBall(r, expected_)));
  }
}

void CMatch::OnAim(int Chair, CPacket& Packet, double Now) {
  Seat_& s = seats_[Chair];
  const int id = s.Player.ClientId;
  if (stage_ != EStage::Playing || Chair != turn_ || struck_) return Refuse(id, "aim update from the player not aiming");
  if (++s.AimCount > config_.MaxAimPerTurn) {
    if (s.AimCount == config_.MaxAimPerTurn + 1) Refuse(id, "aim updates past this turn's limit");
    return;
  }
  matchwire::CAim aim;
  if (!matchwire::ReadAim(Packet, aim)) return Refuse(id, "aim update with a value that is not a number");
  if (Packet.Id == MT_BIA_UPDATE_BALL0) {
    // Every placement is relayed (the opponent's table must hold the same cue ball), but only
    // with ball in hand and on a free spot of the cloth.
    if (!ballInHand_) return Refuse(id, "cue ball moved without ball in hand");
    if (!table_.PlaceCueBall(aim.A, aim.B)) return Refuse(id, "cue ball placed off the cloth or on a ball");
    SendTo(Other(Chair), matchwire::WriteUpdateBall0(aim.A, aim.B, aim.Finished));
    return;
  }
  // Cue, power and spin only move the opponent's picture: a flood is thinned, not relayed.
  if (Now - s.LastAim < config_.AimInterval) return;
  s.LastAim = Now;
  CPacket out(Packet.Id);
  switch (Packet.Id) {
    case MT_BIA_UPDATE_CUE: out = matchwire::WriteUpdateCue(aim.A); break;
    case MT_BIA_UPDATE_FORCE: out = matchwire::WriteUpdateForce(std::clamp(aim.A, 0.0, 1.0)); break;
    default: out = matchwire::WriteUpdateSpin(aim.A, aim.B); break;
  }
  // The mirrors carry no sender, so they go to the opponent only.
  SendTo(Other(Chair), out);
}

std::vector<matchwire::CBallRecord> CMatch::Balls() const {
  return matchwire::ReportOfTable(table_.Pool()).Balls;
}

matchwire::CTableState CMatch::TableState() const {
  matchwire::CTableState t;
  t.Balls = Balls();
  return t;
}

void CMatch::Judge(double Now) {
  CPool& pool = table_.Pool();
  const int shooter = turn_, other = Other(turn_);
  const bool cueFell = pool.CheckBallFall(0);
  pool.RestoreBall0();
  const rules::CShotDecision d = rules::DecideShot(pool, seats_[shooter].Balls, seats_[other].Balls);
  const rules::CSeat before[2] = {seats_[0].Balls, seats_[1].Balls};
  seats_[shooter].Balls = d.Shooter;
  seats_[other].Balls = d.Other;
  if (d.Ball8Respot) pool.RestoreBall8();
  const bool wasBreak = break_;
  break_ = false;
  pool.IsFirstShoot = false;

  // The table as it now stands, respots included: every client adopts it whatever it simulated.
  matchwire::CTableState state = TableState();
  state.RestoreBall0 = cueFell ? 1 : 0;
  SendAll(matchwire::WriteTableState(state));
  if (d.AssignedGroup != rules::GROUP_OPEN) {
    for (int c : {shooter, other})
      SendAll(matchwire::WriteInitPlayerBalls({seats_[c].Player.ClientId, seats_[c].Balls.Group, seats_[c].Balls.BallList}));
  } else {
    for (int c = 0; c < 2; ++c) {
      const rules::CSeat& was = before[c];
      const rules::CSeat& now = seats_[c].Balls;
      if (was.Group == rules::GROUP_OPEN || was.Group == rules::GROUP_EIGHT) continue;
      matchwire::CRemoveBalls r;
      r.ClientId = seats_[c].Player.ClientId;
      for (int id : was.BallList)
        if (std::find(now.BallList.begin(), now.BallList.end(), id) == now.BallList.end()) r.Balls.push_back(id);
      r.AddBall8 = now.Group == rules::GROUP_EIGHT ? 1 : 0;
      if (!r.Balls.empty() || r.AddBall8) SendAll(matchwire::WriteRemovePlayerBalls(r));
    }
  }
  if (d.Ball8Respot) SendAll(CPacket(MT_BIA_SET_BALL_8));
  (void)wasBreak;

  if (d.GameOver) {
    EndGame(d.ShooterWins ? shooter : other, false, Now);
    return;
  }
  if (d.Nice) {
    BeginTurn(shooter, false, Now);
    return;
  }
  if (d.Foul != rules::EShootFoul::None) SendAll(matchwire::WriteShootFoul({1, FoulText(d.Foul)}));
  BeginTurn(other, d.BallInHand, Now);
}

double CMatch::ClockLeft(double Now) const {
  if (turn_ < 0) return 0;
  return std::max(0.0, seats_[turn_].GameTime - std::max(0.0, Now - turnStart_));
}

int CMatch::ClockSeconds(double Seconds) { return static_cast<int>(std::ceil(std::max(0.0, Seconds))); }

void CMatch::ClockOut(double Now) {
  const int loser = turn_;
  seats_[loser].GameTime = 0;
  host_.Log("table " + std::to_string(tableId_) + ": client " + std::to_string(seats_[loser].Player.ClientId) +
            " ran out of match time; the frame is lost");
  SendAll(matchwire::WriteShootFoul({1, FoulText(rules::EShootFoul::Timeout)}));
  EndGame(Other(loser), false, Now);
}

void CMatch::TurnTimeout(double Now) {
  const int shooter = turn_;
  seats_[shooter].GameTime = ClockLeft(Now);
  break_ = false;
  table_.Pool().IsFirstShoot = false;
  SendAll(matchwire::WriteShootFoul({1, FoulText(rules::EShootFoul::Timeout)}));
  BeginTurn(Other(shooter), true, Now);
}

void CMatch::EndGame(int Winner, bool Exit, double Now) {
  ++shot_;  // a strike still being re-played belongs to a game that is over
  stage_ = EStage::Committing;
  stageSince_ = Now;
  ++stats_.Games;
  const int loser = Other(Winner);
  CMatchResult r;
  r.GameId = GameKey();
  r.TableId = tableId_;
  r.Stake = stake_;
  r.Exit = Exit;
  // The loser pays the stake; the house keeps its fee out of it, the winner gets the rest.
  r.Fee = std::round(stake_ * config_.FeeRatio * 100.0) / 100.0;
  const int gain = EloGain(seats_[Winner].Player.Elo, seats_[loser].Player.Elo, config_.EloK);
  for (int c = 0; c < 2; ++c) {
    CMatchResult::Side& side = r.Players[c];
    const CPlayerInfo& p = seats_[c].Player;
    side.AccountId = p.AccountId;
    side.IsHouse = p.IsHouse;
    side.Place = c == Winner ? 1 : 2;
    side.GoldAdd = c == Winner ? stake_ - r.Fee : -stake_;
    side.EloBefore = p.Elo;
    side.EloAdd = c == Winner ? gain : -gain;
  }
  turn_ = loser;  // the loser breaks the next game
  host_.CommitResult(r, [this, r, Winner](bool ok, double gold0, double gold1) {
    matchwire::CGameResult out;
    out.Exit = r.Exit ? 1 : 0;
    const double gold[2] = {gold0, gold1};
    for (int c = 0; c < 2; ++c) {
      Seat_& s = seats_[c];
      if (!s.InUse) continue;
      const CMatchResult::Side& side = r.Players[c];
      if (ok) {
        s.Player.Gold = gold[c];
        s.Player.Elo = side.EloBefore + side.EloAdd;
        if (c == Winner) ++s.Score;
      }
      out.Players.push_back({s.Player.ClientId, side.Place, s.Player.Gold, ok ? side.GoldAdd : 0.0, s.Player.Elo,
                             ok ? side.EloAdd : 0, s.Score});
    }
    if (!ok) host_.Log("table " + std::to_string(tableId_) + ": the result could not be stored; no gold moved");
    stage_ = EStage::Result;
    SendAll(matchwire::WriteGameResult(out));
    SendAll(StagePacket(GS_WAITING_ROOM, config_.WaitingStageTime));
  });
}

bool CMatch::RefuseBrokeRematch(double Now) {
  bool refused = false;
  for (int c = 0; c < 2; ++c) {
    Seat_& s = seats_[c];
    if (!s.InUse || s.Player.IsHouse || s.Player.Gold >= stake_) continue;
    // Told why (the lobby's own refusal), then let go: its client goes home, and the opponent
    // sees the seat empty and gets its buttons back instead of waiting for a game that cannot
    // be paid for.
    CPacket err(CCommon::MT_NOTIFY_ERROR);
    err.WriteInt(CCommon::ERROR_NOT_ENOUGH_BET_MONEY);
    err.WriteDouble(stake_);
    SendTo(c, err);
    host_.Log("table " + std::to_string(tableId_) + ": client " + std::to_string(s.Player.ClientId) +
              " cannot pay the stake of " + std::to_string(stake_) + " for a rematch");
    const int other = Other(c);
    Leave(s.Player.ClientId, Now);
    refused = true;
    if (seats_[other].InUse) SendTo(other, StagePacket(GS_WAITING_ROOM, config_.WaitingStageTime));
  }
  return refused;
}

void CMatch::Leave(int ClientId, double Now) {
  const int chair = SeatOf(ClientId);
  if (chair < 0) return;
  if (InGame() && seats_[Other(chair)].InUse) EndGame(Other(chair), true, Now);
  CPacket left(CCommon::MT_GAME_CLIENT_LEFT);
  left.WriteInt(ClientId);
  SendAll(left);
  seats_[chair].InUse = false;
  seats_[chair].Ready = false;
  if (owner_ == chair) owner_ = seats_[Other(chair)].InUse ? Other(chair) : -1;
  for (Seat_& s : seats_) s.Ready = s.InUse && s.Player.IsHouse;
}

void CMatch::Dropped(int ClientId, double Now) {
  const int chair = SeatOf(ClientId);
  if (chair < 0) return;
  if (!InGame() && stage_ != EStage::Committing) {
    Leave(ClientId, Now);
    return;
  }
  seats_[chair].Connected = false;
  seats_[chair].DroppedAt = Now;
  // A dropped player's report will not come.
  if (stage_ == EStage::Judging) seats_[chair].Reported = true;
  host_.Log("table " + std::to_string(tableId_) + ": client " + std::to_string(ClientId) + " dropped; seat kept");
}

matchwire::CGameData CMatch::GameData() const {
  matchwire::CGameData d;
  if (simulating_) {
    d.Balls = ballsBefore_;
    d.Killed = killedBefore_;
  } else {
    d.Balls = Balls();
    d.Killed.assign(table_.Pool().BallsInPocket.begin(), table_.Pool().BallsInPocket.end());
  }
  for (int c = 0; c < 2; ++c)
    d.Players.push_back(
        {seats_[c].Player.ClientId, seats_[c].Balls.Group, ClockSeconds(seats_[c].GameTime), seats_[c].Balls.BallList});
  if (turn_ >= 0) {
    const CPlayerInfo& p = seats_[turn_].Player;
    d.TurnClientId = p.ClientId;
    d.TurnTime = config_.TurnTime;
    d.CueId = p.CueId;
    d.LevelForce = p.LevelForce;
    d.LevelAim = p.LevelAim;
    d.LevelSpin = p.LevelSpin;
  }
  return d;
}

bool CMatch::Rejoin(const CPlayerInfo& Player, double Now) {
  int chair = -1;
  for (int c = 0; c < 2; ++c)
    if (seats_[c].InUse && !seats_[c].Player.IsHouse && seats_[c].Player.AccountId == Player.AccountId) chair = c;
  if (chair < 0) return false;
  Seat_& s = seats_[chair];
  const int oldId = s.Player.ClientId;
  s.Player.ClientId = Player.ClientId;
  s.Connected = true;
  // The opponent knows the seat by its old session id.
  if (oldId != Player.ClientId) {
    CPacket left(CCommon::MT_GAME_CLIENT_LEFT);
    left.WriteInt(oldId);
    SendTo(Other(chair), left);
    SendTo(Other(chair), JoinPacket(chair));
  }
  SendTo(chair, JoinResult());
  for (int c = 0; c < 2; ++c)
    if (seats_[c].InUse) SendTo(chair, JoinPacket(c));
  if (InGame()) {
    SendTo(chair, matchwire::WriteGameData(GameData()));
    // A shot in flight: the rejoined client did not see it; its turn message comes after the judgement.
    if (stage_ == EStage::Judging) s.Reported = true;
    else if (ballInHand_ || break_) {
      // Ball in hand survives the reconnect: the turn message carries it.
      BeginTurn(turn_, ballInHand_ && !break_, turnStart_);
    }
  }
  (void)Now;
  return true;
}

void CMatch::Tick(double Now) {
  for (int c = 0; c < 2; ++c) {
    Seat_& s = seats_[c];
    if (s.InUse && !s.Connected && Now - s.DroppedAt >= config_.ReconnectGrace) {
      host_.Log("table " + std::to_string(tableId_) + ": client " + std::to_string(s.Player.ClientId) +
                " did not come back; the frame is forfeited");
      Leave(s.Player.ClientId, Now);
      return;
    }
  }
  if (stage_ == EStage::Judging) {
    if (simulating_) return;  // the re-play's result is not in yet
    // Every report in (each client sends it when its own table rests), or the reports are late.
    if ((seats_[0].Reported && seats_[1].Reported && !waitForShot_) || Now >= judgeAt_) Judge(Now);
    return;
  }
  if (stage_ == EStage::Playing && !struck_) {
    const double elapsed = Now - turnStart_;
    // The turn ends at its turn time or when the mover's match clock runs out, whichever is first.
    const double limit = std::min(static_cast<double>(config_.TurnTime), seats_[turn_].GameTime);
    if (!warned_ && elapsed >= limit - config_.NoResponseWarning) {
      warned_ = true;
      const int left = std::max(0, ClockSeconds(limit - elapsed));
      SendTo(Other(turn_), matchwire::WriteNoResponse({seats_[turn_].Player.ClientId, left}));
    }
    if (ClockLeft(Now) <= 0) ClockOut(Now);
    else if (elapsed >= config_.TurnTime) TurnTimeout(Now);
  }
}

}  // namespace referee
