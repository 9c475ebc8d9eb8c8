#include "match/game_controller.h"

#include <vector>

#include "controls/cue_controller.h"
#include "controls/force_controller.h"
#include "controls/spin_controller.h"
#include "host/audio.h"
#include "host/input.h"
#include "host/log.h"
#include "host/object.h"
#include "host/scene.h"
#include "host/time.h"
#include "match/pool_table.h"
#include "model/global.h"
#include "online/pool_game.h"
#include "physics/pool.h"

namespace {
const std::vector<std::string> kCueBallFall = {"Oops", "Foul", "Unlucky", "Oh No"};
const std::vector<std::string> kEightWin = {"Wow", "Awsome", "Unbelievable", "Excellence"};
const std::vector<std::string> kEightFoul = {"Oh no", "Foul"};
const std::vector<std::string> kNicePot = {"Super", "Nice", "Lovely"};
constexpr ESfx kSfxNice = ESfx::SfxShootNice;
constexpr ESfx kSfxFoul = ESfx::SfxShootFoul;
}  // namespace

GameController::GameController(match::PoolTable& table) : table_(&table), tableLife_(table.Lifetime()) {}

GameController::~GameController() {
  if (IMatchLink::Instance == this) IMatchLink::Instance = nullptr;
}

CPool& GameController::Pool() { return table_->Pool(); }

void GameController::Awake() {
  ClaimInstance(this);
  if (!IMatchLink::Instance) IMatchLink::Instance = this;
  Pool().Listener = this;
  // Escape is the back button.
  host::AddKeyListener(this, [this](const host::KeyEvent& k) {
    if (k.Code == host::Key::Back) OnButtonBack();
  });
}

void GameController::Start() {
  // Scene start, by mode; the offline modes start their first game here, once the table and the
  // controls exist.
  switch (CGlobal::PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
    case EPoolMode::Training:
      StartGame();
      break;
    case EPoolMode::Online:
      // The matchmaking screen and the player's cloth come with the online match screens.
      SetShown(PopupMatching, true);
      break;
    case EPoolMode::Replay:
      SetShown(PopupMatching, false);
      break;
    case EPoolMode::Tutorial:
    case EPoolMode::Arcade:
      break;
  }
}

void GameController::OnDestroy() {
  if (IMatchLink::Instance == this) IMatchLink::Instance = nullptr;
  // The scene may take the table down first.
  if (!tableLife_.expired() && Pool().Listener == this) Pool().Listener = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Game flow

void GameController::StartGame() {
  if (CGlobal::GameLogic) CGlobal::GameLogic->StartGame();
  CPool& pool = Pool();
  pool.PoolMode = CGlobal::PoolMode;
  pool.Reset();
  ShowHandAfterRack();
  switch (pool.PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
      ShowPlayersInfo();
      HidePanelTraining();
      UpdateTurn(TimeTurn, 0, 0, 0, 0);
      HideButtonChat();
      HideButtonCues();
      break;
    case EPoolMode::Online:
      HidePanelTraining();
      ShowPlayersInfo();
      ShowButtonChat();
      ShowButtonCues();
      SetShown(PopupMatching, false);
      break;
    default:
      HidePlayersInfo();
      if (pool.PoolMode == EPoolMode::Training) ShowPanelTraining();
      else HidePanelTraining();
      HideButtonChat();
      HideButtonCues();
      break;
  }
}

void GameController::OnActionFinish(EActionType Type) {
  if (Type == EActionType::Shoot) OnFinishShoot();
}

void GameController::OnFinishShoot() {
  switch (Pool().PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
      FinishShootOffline();
      break;
    case EPoolMode::Online:
      FinishShootOnline();
      break;
    case EPoolMode::Tutorial:
      FinishShootTutorial();
      break;
    case EPoolMode::Training:
      FinishShootTraining();
      break;
    case EPoolMode::Arcade:
    case EPoolMode::Replay:
      break;
  }
}

// Practice alone: no turns, fouls or timer; a pocketed cue ball goes back on the centre line and
// the same player shoots again.
void GameController::FinishShootTraining() {
  CPool& pool = Pool();
  pool.RestoreBall0();
  // The break is over: no ball in hand (the table clears the flag itself only after this call).
  pool.IsFirstShoot = false;
  pool.SetTableState(EPoolState::CueRotate);
}

// The two offline modes before their 8-ball decision exists: the table stays playable, the same
// player shoots again.
void GameController::FinishShootOffline() {
  CPool& pool = Pool();
  pool.RestoreBall0();
  pool.IsFirstShoot = false;
  pool.SetTableState(EPoolState::CueRotate);
}

// Online the server judges the shot; its answer brings the next turn.
void GameController::FinishShootOnline() { Pool().SetTableState(EPoolState::None); }

void GameController::FinishShootTutorial() {
  // Ball 1 dropped: the tutorial is done; otherwise the position is laid out again.
  CPool& pool = Pool();
  if (pool.CheckBallFall(1)) {
    TutorialStep = 3;
  } else {
    pool.PoolMode = CGlobal::PoolMode;
    pool.Reset();
  }
}

void GameController::UpdateTurn(int /*timeTurn*/, int CueId, int LevelForce, int LevelAim, int LevelSpin) {
  CGameClient* p = TurnClient();
  if (!p) return;
  if (CPoolClient* pc = TurnPoolClient()) {
    Pool().TargetId = pc->TargetId;
    pc->CueInfo.Id = CueId;
    pc->CueInfo.LevelForce = LevelForce;
    pc->CueInfo.LevelAim = LevelAim;
    pc->CueInfo.LevelSpin = LevelSpin;
    if (CueController::Instance) CueController::Instance->UpdateCue(p->ClientId, pc->CueInfo);
  }
  if (SpinController::Instance) SpinController::Instance->Hide();
  if (ForceController::Instance) ForceController::Instance->Reset();
  if (CueController::Instance) CueController::Instance->Reset();
  controls::PlaySfx(ESfx::SfxTurn);
}

// ---------------------------------------------------------------------------------------------
// Feedback

CGameClient* GameController::TurnClient() const {
  CPoolGame* game = CPoolGame::Current();
  return game ? game->Turn : nullptr;
}

CPoolClient* GameController::TurnPoolClient() const {
  CPoolGame* game = CPoolGame::Current();
  return game && game->Turn ? game->FindPoolClient(game->Turn) : nullptr;
}

void GameController::OnFirstTouchBall(CBall& Ball) {
  CPoolClient* pc = TurnPoolClient();
  if (!pc) return;
  const int G = pc->TargetId, n = Ball.Id;
  const bool accepted = (G <= 7 && n < 8) || (G >= 9 && n > 8) || (G == 8 && n == 8) || G < 0;
  if (accepted) return;
  Pool().ShowFxMiss({"Wrong ball"}, Ball.Position.x, Ball.Position.y);
  controls::PlaySfx(kSfxFoul);
}

void GameController::OnBallFall(CBall& Ball, const CHole& Hole) {
  CPool& pool = Pool();
  if (Ball.Id == 0) {
    pool.ShowFxMiss(kCueBallFall, Ball.Position.x, Ball.Position.y);
    controls::PlaySfx(kSfxFoul);
    return;
  }
  CPoolClient* pc = TurnPoolClient();
  if (!pc) return;
  const int G = pc->TargetId, n = Ball.Id;
  if (n == 8) {
    if (pc->BallList.size() == 1 && G == 8) {
      pool.ShowFxWinHole(kEightWin, Hole.Position.x, Hole.Position.y);
      controls::PlaySfx(kSfxNice);
    } else {
      pool.ShowFxMiss(kEightFoul, Ball.Position.x, Ball.Position.y);
      controls::PlaySfx(kSfxFoul);
    }
    return;
  }
  if (G == -1 || (G <= 7 && n < 8) || (G > 8 && n > 8)) {
    pool.ShowFxWinHole(kNicePot, Hole.Position.x, Hole.Position.y);
    controls::PlaySfx(kSfxNice);
  }
}

// ---------------------------------------------------------------------------------------------
// Turn queries

bool GameController::IsLocalPlayerTurn() const {
  const CGameLogic* logic = CGlobal::GameLogic.get();
  return logic && logic->Turn && logic->Turn == logic->Me;
}

bool GameController::IsTurnClient(int ClientId) const {
  const CGameLogic* logic = CGlobal::GameLogic.get();
  return logic && logic->Turn && logic->Turn->ClientId == ClientId;
}

// ---------------------------------------------------------------------------------------------
// Online relay

bool GameController::RelayAllowed(bool force) {
  if (CGlobal::PoolMode != EPoolMode::Online || !CGlobal::GameLogic) return false;
  const float now = host::Time::Now();
  if (!force && now - TimeUpdate < UpdateInterval) return false;
  TimeUpdate = now;
  return true;
}

void GameController::OnUpdateCue(double r, bool Force) {
  if (RelayAllowed(Force) && Relay) Relay->RequestUpdateCue(r);
}

void GameController::OnMoveBall0(const CVector2& v, bool Force, bool FinishMove) {
  if (RelayAllowed(Force) && Relay) Relay->RequestUpdateBall0(v, FinishMove);
}

void GameController::OnUpdateSpin(const CVector2& v, bool Force) {
  if (RelayAllowed(Force) && Relay) Relay->RequestUpdateSpin(v);
}

void GameController::OnUpdateCharge(double d, bool Force) {
  if (RelayAllowed(Force) && Relay) Relay->RequestUpdateForce(d);
}

void GameController::RequestShoot(double fx, double fy, double sx, double sy) {
  if (CGlobal::PoolMode != EPoolMode::Online || !CGlobal::GameLogic || !Relay) return;
  Relay->RequestShoot(fx, fy, sx, sy);
}

// ---------------------------------------------------------------------------------------------
// Tutorial hook, buttons and panels

void GameController::ShowTutorialForce() {
  TutorialStep = 2;
  Pool().ShowForceBar(false);
}

void GameController::OnButtonBack() {
  switch (Pool().PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
    case EPoolMode::Training:
      controls::LoadScene("Home");
      break;
    case EPoolMode::Arcade:
      controls::LoadScene("Map");
      break;
    case EPoolMode::Online:
      // Leaving an online match asks first; the confirmation comes with the popups.
      host::Log("Back: quit-game confirmation");
      break;
    case EPoolMode::Tutorial:
    case EPoolMode::Replay:
      break;
  }
}

void GameController::OnButtonTrainingRack() {
  if (CueController::Instance) CueController::Instance->Reset();
  Pool().Reset();
  ShowHandAfterRack();
}

// The table decides about the cursor before its reset sets the break flag, so a fresh rack would
// give the ball in hand without showing it.
void GameController::ShowHandAfterRack() {
  CPool& pool = Pool();
  if (pool.GetPoolState() == EPoolState::CueRotate && pool.IsFirstShoot) pool.ShowHand();
}

void GameController::SetShown(host::Object* o, bool shown) {
  if (o) o->SetActive(shown);
}
