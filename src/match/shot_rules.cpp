/*
 * Turns a finished offline shot into its consequences: groups, ball lists, fouls, respots, the
 * next turn or the end of the game. OfflineDecision copies both players' records into plain seats,
 * lets rules::DecideShot judge them, writes the seats back, and then keeps the turn, ends the game
 * or goes through PassTurn. OnTurnTimeout uses the same PassTurn without judging a shot.
 * OnFirstTouchBall and OnBallFall only show texts and play sounds; they change no list and no
 * turn. GameFinished blocks further decisions until OnGameStart clears it.
 */
#include "match/shot_rules.h"

#include <algorithm>

#include "physics/ball_groups.h"

namespace {

// Gate for OfflineDecision and OnTurnTimeout: in other modes both return an undecided outcome and
// leave the table alone.
bool IsOfflineMatch(const CPool& pool) {
  return pool.PoolMode == EPoolMode::Single1 || pool.PoolMode == EPoolMode::Single2;
}

bool HasEntry(const std::vector<pool_records::CBallInfo>& list, int Id) {
  return std::any_of(list.begin(), list.end(), [Id](const pool_records::CBallInfo& b) { return b.Id == Id; });
}

// A missing record gives a default seat, so a shot can be judged even when there is no second
// player.
rules::CSeat SeatOf(const CPoolClient* pc) {
  rules::CSeat seat;
  if (pc == nullptr) return seat;
  seat.Group = pc->TargetId;
  for (const auto& b : pc->BallList) seat.BallList.push_back(b.Id);
  return seat;
}

// The list is rebuilt from ids alone, so nothing else an old entry held is carried over.
void ApplySeat(CPoolClient* pc, const rules::CSeat& seat) {
  if (pc == nullptr) return;
  pc->TargetId = seat.Group;
  pc->BallList.clear();
  for (int id : seat.BallList) pc->BallList.emplace_back(id);
}

const std::vector<std::string> kFxCueBallFall = {"Oops", "Foul", "Unlucky", "Oh No"};
const std::vector<std::string> kFxBall8Win = {"Wow", "Awsome", "Unbelievable", "Excellence"};
const std::vector<std::string> kFxBall8Foul = {"Oh no", "Foul"};
const std::vector<std::string> kFxBallNice = {"Super", "Nice", "Lovely"};
const std::vector<std::string> kFxWrongBall = {"Wrong ball"};

}  // namespace

// GameOver leaves GameFinished set, so a new match gets no decisions until this has run.
void CShotRules::OnGameStart() {
  GameFinished = false;
  // The break gives the ball in hand by itself; a flag left from the last game's final shot would
  // otherwise also hand the ball to whoever plays after a timed-out break.
  if (Pool != nullptr) Pool->IsShootFoul = false;
}

CPoolClient* CShotRules::FindPoolClient(const CGameClient* GameClient) const {
  if (GameLogic == nullptr || GameClient == nullptr) return nullptr;
  return GameLogic->FindPoolClient(GameClient);
}

// Follows GameLogic->Turn, so once the turn has passed this is the other player's record.
const CPoolClient* CShotRules::ShooterRecord() const {
  return GameLogic == nullptr ? nullptr : FindPoolClient(GameLogic->Turn);
}

// On failure Group keeps the caller's value; CheckShootFoul relies on this to judge with an open
// group.
bool CShotRules::GetShooterGroup(int& Group) const {
  const CPoolClient* pc = ShooterRecord();
  if (pc == nullptr) return false;
  Group = pc->TargetId;
  return true;
}

EShootFoul CShotRules::CheckShootFoul() {
  if (Pool == nullptr) return EShootFoul::None;
  int group = CPoolClient::TARGET_OPEN;
  GetShooterGroup(group);
  return rules::JudgeFoul(*Pool, group);
}

// Judges the foul afresh with the current turn and group, so the answer belongs to the shooter
// only until the turn passes.
bool CShotRules::CheckShootNice() { return Pool != nullptr && rules::IsNiceShot(*Pool, CheckShootFoul()); }

// StartIndex is both the target stored for the player and the lowest ball of the group. With a
// table the list holds what is still on it; without one it is seven ids in a row, so 9 gives 9 to
// 15. The view is not refreshed here.
void CShotRules::InitPlayerBallList(CGameClient& GameClient, int StartIndex) {
  CPoolClient* pc = FindPoolClient(&GameClient);
  if (pc == nullptr) return;
  pc->TargetId = StartIndex;
  pc->BallList.clear();
  if (Pool != nullptr) {
    for (int id : rules::GroupBallsOnTable(*Pool, StartIndex)) pc->BallList.emplace_back(id);
  } else {
    for (int id = StartIndex; id <= StartIndex + 6; ++id)
      if (id >= 1 && id < CPool::BALL_COUNT) pc->BallList.emplace_back(id);
  }
  // Every ball of the group may already be down when groups are decided; the player is then on
  // the 8-ball, as after pocketing the last one.
  if (pc->BallList.empty()) {
    pc->BallList.emplace_back(8);
    pc->TargetId = CPoolClient::TARGET_EIGHT;
  }
}

// Takes the list from the caller instead of the table. Ids outside 1 to BALL_COUNT - 1 are
// dropped, and an empty list stays empty, with no switch to the 8-ball.
void CShotRules::InitPlayerBallList(CGameClient& GameClient, int StartIndex, const std::vector<int>& BallList) {
  CPoolClient* pc = FindPoolClient(&GameClient);
  if (pc == nullptr) return;
  pc->TargetId = StartIndex;
  pc->BallList.clear();
  for (int id : BallList)
    if (id >= 1 && id < CPool::BALL_COUNT) pc->BallList.emplace_back(id);
  if (View != nullptr) View->UpdatePlayerInfo(GameClient);
}

// Reads the dropped balls from the table and writes group and list back together, so the two stay
// in step.
void CShotRules::RemovePlayerBallFall(CGameClient& GameClient) {
  CPoolClient* pc = FindPoolClient(&GameClient);
  if (pc == nullptr || Pool == nullptr) return;
  rules::CSeat seat = SeatOf(pc);
  rules::RemoveDropped(*Pool, seat.Group, seat.BallList);
  ApplySeat(pc, seat);
}

// Works from the caller's ids and needs no table. Ids that are not in the list are ignored, so
// repeating a call removes nothing more.
void CShotRules::RemovePlayerBallFall(CGameClient& GameClient, const std::vector<int>& BallList, bool AddBall8) {
  CPoolClient* pc = FindPoolClient(&GameClient);
  if (pc == nullptr) return;
  auto& list = pc->BallList;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&BallList](const pool_records::CBallInfo& b) {
                              return std::find(BallList.begin(), BallList.end(), b.Id) != BallList.end();
                            }),
             list.end());
  if (AddBall8) {
    // A repeated message must not show the 8-ball twice.
    if (!HasEntry(list, 8)) list.emplace_back(8);
    pc->TargetId = CPoolClient::TARGET_EIGHT;
  }
  if (View != nullptr) View->UpdatePlayerInfo(GameClient);
}

// Rankings must be set before this call: the score, LastWinner and the popup all follow from
// Ranking == 1. Each call adds a point again, so it must run once per game.
void CShotRules::GameOver() {
  if (GameLogic == nullptr) return;
  for (CGameClient& c : GameLogic->GameClientList) {
    if (!c.InUse || c.Ranking != 1) continue;
    GameLogic->LastWinner = &c;
    ++c.Score;
  }
  GameFinished = true;
  if (Pool != nullptr) Pool->SetTableState(EPoolState::None);
  const bool isWin = GameLogic->Me != nullptr && GameLogic->Me->Ranking == 1;
  if (View != nullptr) View->ShowPopupResult(isWin, false);
}

// Works on GameLogic->Turn, so SetTurn must come first when the player changes.
void CShotRules::UpdateTurn(int TimeTurnSeconds, int CueId, int LevelForce, int LevelAim, int LevelSpin) {
  if (GameLogic == nullptr || GameLogic->Turn == nullptr) return;
  CGameClient& p = *GameLogic->Turn;
  if (View != nullptr) View->SetPanelsTurn(p, TimeTurnSeconds);
  CPoolClient* pc = FindPoolClient(&p);
  if (pc != nullptr) {
    // The table gets its own copy of the group, so it has to be refreshed whenever the turn or the
    // group changes.
    if (Pool != nullptr) Pool->TargetId = pc->TargetId;
    pc->CueInfo.Id = CueId;
    pc->CueInfo.LevelForce = LevelForce;
    pc->CueInfo.LevelAim = LevelAim;
    pc->CueInfo.LevelSpin = LevelSpin;
    if (View != nullptr) View->UpdateCue(p.ClientId, pc->CueInfo);
  }
  if (View != nullptr) View->ResetShotControls();
  PlaySingle(ESfx::SfxTurn, 1.0);
  // In Single1 the seats other than Me are played by the bot, and BotPlaysEverySeat adds Me. This
  // comes last, when the group and cue data are current, but before the callers set the table to
  // CueRotate.
  if ((&p != GameLogic->Me || BotPlaysEverySeat) && Pool != nullptr && Pool->PoolMode == EPoolMode::Single1 && pc != nullptr &&
      View != nullptr)
    View->CalculateBotShoot(*pc);
}

void CShotRules::ShowNotice(const std::string& Text) {
  if (View != nullptr) View->ShowPopupNotice(Text, NOTICE_TIME);
}

// The sound manager is only a fallback, so a clip is never requested from both.
void CShotRules::PlaySingle(ESfx Clip, double Volume) {
  if (View != nullptr) View->PlaySingle(Clip, Volume);
  else if (model::ISoundManager::Instance != nullptr) model::ISoundManager::Instance->PlaySingle(Clip, Volume);
}

// Callers must have checked Pool and GameLogic, and must have settled Pool->IsShootFoul, because
// BallInHand is copied from it.
void CShotRules::PassTurn(CShotOutcome& Outcome, CGameClient* Next, const std::string& Notice) {
  GameLogic->SetTurn(Next);
  UpdateTurn(TimeTurn, 0, 0, 0, 0);
  Pool->IsFirstShoot = false;
  Pool->SetTableState(EPoolState::CueRotate);
  ShowNotice(Notice);
  Outcome.Next = GameLogic->Turn;
  Outcome.Notice = Notice;
  Outcome.BallInHand = Pool->IsShootFoul;
}

// Call once per finished shot. If Decided comes back false, nothing was changed.
CShotOutcome CShotRules::OfflineDecision() {
  CShotOutcome out;
  if (Pool == nullptr || GameLogic == nullptr || GameFinished || !IsOfflineMatch(*Pool)) return out;
  CGameClient* shooter = GameLogic->Turn;
  if (shooter == nullptr) return out;
  out.Decided = true;
  out.Shooter = shooter;
  // Offline there are always two seats; without a second one the shooter simply plays on.
  CGameClient* other = GameLogic->GetNextClient(shooter);
  if (other == nullptr) other = shooter;

  Pool->RestoreBall0();

  CPoolClient* shooterRecord = FindPoolClient(shooter);
  // With a lone player the second record stays null; otherwise writing d.Other back would
  // overwrite the shooter's new seat.
  CPoolClient* otherRecord = other != shooter ? FindPoolClient(other) : nullptr;
  const rules::CShotDecision d = rules::DecideShot(*Pool, SeatOf(shooterRecord), SeatOf(otherRecord));
  ApplySeat(shooterRecord, d.Shooter);
  ApplySeat(otherRecord, d.Other);
  out.AssignedGroup = d.AssignedGroup;

  if (View != nullptr) View->UpdatePlayersInfo();

  const EShootFoul foul = d.Foul;
  if (d.Nice) {
    Pool->IsShootFoul = false;
    // The respot comes before UpdateTurn, so a bot that plans its shot there finds the 8-ball back
    // on the table.
    Pool->RestoreBall8();  // only the break can get here with the 8-ball down
    out.Ball8Respotted = d.Ball8Respot;
    // SetTurn is not called: the same player goes on with a fresh turn time, and the table picks
    // up a group assigned by this shot.
    UpdateTurn(TimeTurn, 0, 0, 0, 0);
    Pool->IsFirstShoot = false;
    Pool->SetTableState(EPoolState::CueRotate);
    out.Nice = true;
    out.Next = GameLogic->Turn;
    out.BallInHand = false;
    return out;
  }

  out.Foul = foul;
  if (d.GameOver) {
    const bool win = d.ShooterWins;
    // Set for a win as well as a loss, and it stays set until OnGameStart clears it.
    Pool->IsShootFoul = true;
    shooter->Ranking = win ? 1 : 2;
    // Without this check a lone winner would have the ranking 1 replaced by 2 and GameOver would
    // score nobody.
    if (other != shooter) other->Ranking = win ? 2 : 1;
    GameOver();
    out.GameOver = true;
    out.Winner = win ? shooter : other;
    out.Next = GameLogic->Turn;
    out.BallInHand = true;
    return out;
  }

  std::string notice;
  // Each case settles the notice and the foul flag that PassTurn reports as ball in hand. A plain
  // miss clears the flag, so the next player shoots from where the cue ball lies.
  switch (foul) {
    case EShootFoul::None:
      Pool->IsShootFoul = false;
      notice = other->RealName + NOTICE_TURN;
      break;
    case EShootFoul::Ball0Fall:
      Pool->IsShootFoul = true;
      notice = NOTICE_BALL0_FALL;
      break;
    case EShootFoul::DontTouchBall:
      Pool->IsShootFoul = true;
      notice = NOTICE_DONT_TOUCH_BALL;
      break;
    case EShootFoul::DontTouchCushion:
      Pool->IsShootFoul = true;
      notice = NOTICE_DONT_TOUCH_CUSHION;
      break;
    case EShootFoul::TouchWrongBall:
      Pool->IsShootFoul = true;
      notice = NOTICE_TOUCH_WRONG_BALL;
      break;
    case EShootFoul::DontTouchCushion4:
      // An illegal break is a foul like any other: the incoming player takes the ball in hand.
      Pool->IsShootFoul = true;
      notice = NOTICE_ILLEGAL_BREAK;
      break;
    // Neither sets a notice or the flag here; OnTurnTimeout reports a timeout by its own path.
    case EShootFoul::Ball8Fall:
    case EShootFoul::Timeout:
      break;
  }
  Pool->RestoreBall8();  // the 8-ball can only be down here after the break
  out.Ball8Respotted = d.Ball8Respot;
  PassTurn(out, other, notice);
  return out;
}

// Passes the turn without judging or respotting anything. IsShootFoul is left as it was, so a
// player who times out with ball in hand passes that right on. Without a second player nothing is
// decided.
CShotOutcome CShotRules::OnTurnTimeout() {
  CShotOutcome out;
  // The timer only runs while the player aims; a late timeout during a shot or after the game
  // must not hand out a second turn.
  if (Pool == nullptr || GameLogic == nullptr || GameFinished || !IsOfflineMatch(*Pool) ||
      Pool->PoolState != EPoolState::CueRotate)
    return out;
  CGameClient* shooter = GameLogic->Turn;
  if (shooter == nullptr) return out;
  CGameClient* next = GameLogic->GetNextClient(shooter);
  if (next == nullptr) return out;
  out.Decided = true;
  out.Shooter = shooter;
  out.Foul = EShootFoul::Timeout;
  PassTurn(out, next, next->RealName + NOTICE_TURN);
  return out;
}

void CShotRules::OnFirstTouchBall(const CBall& Ball) {
  if (Pool == nullptr) return;
  int g = 0;
  if (!GetShooterGroup(g)) return;
  const int n = Ball.Id;
  // A negative group accepts any ball. This only chooses the effect; the foul itself is judged in
  // OfflineDecision.
  const bool accepted = g < 0 || physics::InGroup(n, g);
  if (accepted) return;
  Pool->ShowFxMiss(kFxWrongBall, Ball.Position.x, Ball.Position.y);
  PlaySingle(ESfx::SfxShootFoul, 1.0);
}

void CShotRules::OnBallFall(const CBall& Ball, const CHole& Hole) {
  if (Pool == nullptr) return;
  if (Ball.Id == 0) {
    Pool->ShowFxMiss(kFxCueBallFall, Ball.Position.x, Ball.Position.y);
    PlaySingle(ESfx::SfxShootFoul, 1.0);
    return;
  }
  const CPoolClient* pc = ShooterRecord();
  if (pc == nullptr) return;
  const int g = pc->TargetId;
  const int n = Ball.Id;
  if (n == 8) {
    // The list is not updated here, so balls falling in the same shot still count as left. With
    // group 1 and only ball 3 listed, sinking 3 and then 8 has size 1 but not the 8-ball target,
    // and shows the foul text.
    if (pc->BallList.size() == 1 && g == CPoolClient::TARGET_EIGHT) {
      Pool->ShowFxWinHole(kFxBall8Win, Hole.Position.x, Hole.Position.y);
      PlaySingle(ESfx::SfxShootNice, 1.0);
    } else {
      Pool->ShowFxMiss(kFxBall8Foul, Ball.Position.x, Ball.Position.y);
      PlaySingle(ESfx::SfxShootFoul, 1.0);
    }
    return;
  }
  // While groups are open any remaining ball earns praise; afterwards a ball of the other group
  // falls without text or sound.
  if (g == CPoolClient::TARGET_OPEN || physics::InGroup(n, g)) {
    Pool->ShowFxWinHole(kFxBallNice, Hole.Position.x, Hole.Position.y);
    PlaySingle(ESfx::SfxShootNice, 1.0);
  }
}
