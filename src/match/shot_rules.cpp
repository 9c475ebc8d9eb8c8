#include "match/shot_rules.h"

#include <algorithm>

namespace {

bool IsOfflineMatch(const CPool& pool) {
  return pool.PoolMode == EPoolMode::Single1 || pool.PoolMode == EPoolMode::Single2;
}

bool HasEntry(const std::vector<pool_records::CBallInfo>& list, int Id) {
  return std::any_of(list.begin(), list.end(), [Id](const pool_records::CBallInfo& b) { return b.Id == Id; });
}

// Object balls that reached a straight cushion during the shot.
int CushionBallCount(const CPool& pool) {
  return static_cast<int>(std::count_if(pool.TouchCushionBalls.begin(), pool.TouchCushionBalls.end(),
                                        [](int id) { return id >= 1 && id < CPool::BALL_COUNT; }));
}

const std::vector<std::string> kFxCueBallFall = {"Oops", "Foul", "Unlucky", "Oh No"};
const std::vector<std::string> kFxBall8Win = {"Wow", "Awsome", "Unbelievable", "Excellence"};
const std::vector<std::string> kFxBall8Foul = {"Oh no", "Foul"};
const std::vector<std::string> kFxBallNice = {"Super", "Nice", "Lovely"};
const std::vector<std::string> kFxWrongBall = {"Wrong ball"};

}  // namespace

const char* ShootFoulName(EShootFoul Foul) {
  switch (Foul) {
    case EShootFoul::None: return "None";
    case EShootFoul::Ball8Fall: return "Ball8Fall";
    case EShootFoul::Ball0Fall: return "Ball0Fall";
    case EShootFoul::Timeout: return "Timeout";
    case EShootFoul::DontTouchBall: return "DontTouchBall";
    case EShootFoul::DontTouchCushion: return "DontTouchCushion";
    case EShootFoul::TouchWrongBall: return "TouchWrongBall";
    case EShootFoul::DontTouchCushion4: return "DontTouchCushion4";
  }
  return "Unknown";
}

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

const CPoolClient* CShotRules::ShooterRecord() const {
  return GameLogic == nullptr ? nullptr : FindPoolClient(GameLogic->Turn);
}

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
  const bool isBreak = Pool->IsFirstShoot;
  if (Pool->CheckBallFall(8) && !isBreak) return EShootFoul::Ball8Fall;
  if (Pool->CheckBallFall(0)) return EShootFoul::Ball0Fall;
  const int first = Pool->FirstTouchId;
  if ((group == CPoolClient::TARGET_STRIPES && first >= 1 && first <= 8) ||
      (group == CPoolClient::TARGET_SOLIDS && first >= 8))
    return EShootFoul::TouchWrongBall;
  if (!Pool->IsTouchBall) return EShootFoul::DontTouchBall;
  if (Pool->IsTouchCushion || !Pool->BallsFall.empty()) {
    if (isBreak && CushionBallCount(*Pool) <= 3 && Pool->BallsFall.empty()) return EShootFoul::DontTouchCushion4;
    return EShootFoul::None;
  }
  return EShootFoul::DontTouchCushion;
}

bool CShotRules::CheckShootNice() { return IsNiceShot(CheckShootFoul()); }

bool CShotRules::IsNiceShot(EShootFoul Foul) const {
  // A legal shot has not dropped the cue ball.
  return Pool != nullptr && Foul == EShootFoul::None && !Pool->BallsFall.empty() && Pool->HasBallFallNice();
}

void CShotRules::InitPlayerBallList(CGameClient& GameClient, int StartIndex) {
  CPoolClient* pc = FindPoolClient(&GameClient);
  if (pc == nullptr) return;
  pc->TargetId = StartIndex;
  pc->BallList.clear();
  for (int id = StartIndex; id <= StartIndex + 6; ++id) {
    if (id < 1 || id >= CPool::BALL_COUNT) continue;
    if (Pool == nullptr || !Pool->CheckBallInPocket(id)) pc->BallList.emplace_back(id);
  }
  // Every ball of the group may already be down when groups are decided; the player is then on
  // the 8-ball, as after pocketing the last one.
  if (pc->BallList.empty()) {
    pc->BallList.emplace_back(8);
    pc->TargetId = CPoolClient::TARGET_EIGHT;
  }
}

void CShotRules::InitPlayerBallList(CGameClient& GameClient, int StartIndex, const std::vector<int>& BallList) {
  CPoolClient* pc = FindPoolClient(&GameClient);
  if (pc == nullptr) return;
  pc->TargetId = StartIndex;
  pc->BallList.clear();
  for (int id : BallList)
    if (id >= 1 && id < CPool::BALL_COUNT) pc->BallList.emplace_back(id);
  if (View != nullptr) View->UpdatePlayerInfo(GameClient);
}

void CShotRules::RemovePlayerBallFall(CGameClient& GameClient) {
  CPoolClient* pc = FindPoolClient(&GameClient);
  if (pc == nullptr || Pool == nullptr) return;
  // On the 8-ball there is nothing left to remove; on an open table there is no list yet, and an
  // empty one must not put the player on the 8-ball.
  if (pc->TargetId == CPoolClient::TARGET_EIGHT || pc->TargetId == CPoolClient::TARGET_OPEN) return;
  auto& list = pc->BallList;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const pool_records::CBallInfo& b) { return Pool->CheckBallFall(b.Id); }),
             list.end());
  if (list.empty()) {
    list.emplace_back(8);
    pc->TargetId = CPoolClient::TARGET_EIGHT;
  }
}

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

void CShotRules::UpdateTurn(int TimeTurnSeconds, int CueId, int LevelForce, int LevelAim, int LevelSpin) {
  if (GameLogic == nullptr || GameLogic->Turn == nullptr) return;
  CGameClient& p = *GameLogic->Turn;
  if (View != nullptr) View->SetPanelsTurn(p, TimeTurnSeconds);
  CPoolClient* pc = FindPoolClient(&p);
  if (pc != nullptr) {
    if (Pool != nullptr) Pool->TargetId = pc->TargetId;
    pc->CueInfo.Id = CueId;
    pc->CueInfo.LevelForce = LevelForce;
    pc->CueInfo.LevelAim = LevelAim;
    pc->CueInfo.LevelSpin = LevelSpin;
    if (View != nullptr) View->UpdateCue(p.ClientId, pc->CueInfo);
  }
  if (View != nullptr) View->ResetShotControls();
  PlaySingle(ESfx::SfxTurn, 1.0);
  if ((&p != GameLogic->Me || BotPlaysEverySeat) && Pool != nullptr && Pool->PoolMode == EPoolMode::Single1 && pc != nullptr &&
      View != nullptr)
    View->CalculateBotShoot(*pc);
}

void CShotRules::ShowNotice(const std::string& Text) {
  if (View != nullptr) View->ShowPopupNotice(Text, NOTICE_TIME);
}

void CShotRules::PlaySingle(ESfx Clip, double Volume) {
  if (View != nullptr) View->PlaySingle(Clip, Volume);
  else if (model::ISoundManager::Instance != nullptr) model::ISoundManager::Instance->PlaySingle(Clip, Volume);
}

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

  // Groups are settled before the checks: the foul check must judge the first contact against the
  // group this very shot gave the shooter.
  if (Pool->IsFirstFall) {
    const auto& fall = Pool->BallsFall;
    int start = CPoolClient::TARGET_OPEN;
    if (!fall.empty()) {
      const int first = fall[0]->Id;
      if (first >= 9) start = CPoolClient::TARGET_STRIPES;
      else if (first <= 7) start = CPoolClient::TARGET_SOLIDS;
      else if (fall.size() >= 2) start = fall[1]->Id >= 9 ? CPoolClient::TARGET_STRIPES : CPoolClient::TARGET_SOLIDS;
    }
    if (start != CPoolClient::TARGET_OPEN) {
      InitPlayerBallList(*shooter, start);
      if (other != shooter) InitPlayerBallList(*other, 10 - start);
      out.AssignedGroup = start;
    }
  } else if (Pool->HasBallFall() && !Pool->IsFirstShoot) {
    RemovePlayerBallFall(*shooter);
    if (other != shooter) RemovePlayerBallFall(*other);
  }

  if (View != nullptr) View->UpdatePlayersInfo();

  const bool ball8Down = Pool->CheckBallFall(8) && !Pool->BallList[8].IsAlive();

  const EShootFoul foul = CheckShootFoul();
  if (IsNiceShot(foul)) {
    Pool->IsShootFoul = false;
    Pool->RestoreBall8();  // only the break can get here with the 8-ball down
    out.Ball8Respotted = ball8Down;
    UpdateTurn(TimeTurn, 0, 0, 0, 0);
    Pool->IsFirstShoot = false;
    Pool->SetTableState(EPoolState::CueRotate);
    out.Nice = true;
    out.Next = GameLogic->Turn;
    out.BallInHand = false;
    return out;
  }

  out.Foul = foul;
  if (foul == EShootFoul::Ball8Fall) {
    int group = CPoolClient::TARGET_OPEN;
    GetShooterGroup(group);
    const bool win = group == CPoolClient::TARGET_EIGHT && !Pool->CheckBallFall(0);
    Pool->IsShootFoul = true;
    shooter->Ranking = win ? 1 : 2;
    if (other != shooter) other->Ranking = win ? 2 : 1;
    GameOver();
    out.GameOver = true;
    out.Winner = win ? shooter : other;
    out.Next = GameLogic->Turn;
    out.BallInHand = true;
    return out;
  }

  std::string notice;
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
    case EShootFoul::Ball8Fall:
    case EShootFoul::Timeout:
      break;
  }
  Pool->RestoreBall8();  // the 8-ball can only be down here after the break
  out.Ball8Respotted = ball8Down;
  PassTurn(out, other, notice);
  return out;
}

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
  const bool accepted = (g <= 7 && n < 8) || (g >= 9 && n > 8) || (g == 8 && n == 8) || g < 0;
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
    if (pc->BallList.size() == 1 && g == CPoolClient::TARGET_EIGHT) {
      Pool->ShowFxWinHole(kFxBall8Win, Hole.Position.x, Hole.Position.y);
      PlaySingle(ESfx::SfxShootNice, 1.0);
    } else {
      Pool->ShowFxMiss(kFxBall8Foul, Ball.Position.x, Ball.Position.y);
      PlaySingle(ESfx::SfxShootFoul, 1.0);
    }
    return;
  }
  if (g == CPoolClient::TARGET_OPEN || (g <= 7 && n < 8) || (g > 8 && n > 8)) {
    Pool->ShowFxWinHole(kFxBallNice, Hole.Position.x, Hole.Position.y);
    PlaySingle(ESfx::SfxShootNice, 1.0);
  }
}
