#include "match/game_controller.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "controls/cue.h"
#include "controls/cue_controller.h"
#include "controls/force_controller.h"
#include "controls/spin_controller.h"
#include "host/animation.h"
#include "host/input.h"
#include "host/log.h"
#include "host/object.h"
#include "match/replay.h"
#include "host/time.h"
#include "match/chat_controller.h"
#include "match/drill.h"
#include "match/drill_editor.h"
#include "match/player_options.h"
#include "match/pool_table.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/packet_handler.h"
#include "match/match_popups_link.h"
#include "match/matching_controller.h"
#include "online/pool_game.h"
#include "physics/pool.h"
#include "popups/match_popups.h"

namespace {

// The computer opponent turns and pulls back the scene's cue.
class SceneBotCue final : public IBotCue {
 public:
  explicit SceneBotCue(CCue& cue) : cue_(cue) {}
  void SetRotate(double Angle, bool Animation) override { cue_.SetRotate(Angle, Animation); }
  void SetCharge(double Ratio) override { cue_.SetCharge(Ratio); }
  double GetCurrentAngle() const override { return cue_.GetCurrentAngle(); }
  CVector3 GetCurrentDirection() const override { return cue_.GetCurrentDirection(); }
  CVector3 GetTargetDirection() const override { return cue_.GetTargetDirection(); }
  bool CanSpin() const override { return SpinController::Instance != nullptr; }
  void SetSpin(const CVector2& Point) override {
    if (SpinController::Instance) SpinController::Instance->SetSpinTarget(Point);
  }

 private:
  CCue& cue_;
};

void RegisterFingerAnimation() {
  host::AnimationClip clip;
  clip.Length = 1.2f;
  clip.Loop = true;
  host::AnimationTrack slide;
  slide.Property = host::AnimProperty::Rotation;
  slide.Keys = {{0.0f, 0.0f}, {0.6f, -20.0f}, {1.2f, 0.0f}};
  clip.Tracks.push_back(slide);
  host::RegisterAnimation(GameController::FINGER_ANIMATION, std::move(clip));
}

bool IsOfflineMatch(EPoolMode m) { return m == EPoolMode::Single1 || m == EPoolMode::Single2; }

// The online match's outgoing control messages, through the dispatcher's connection.
class NetRelay final : public match::IOnlineRelay {
 public:
  void RequestUpdateCue(double r) override { Send(matchwire::WriteUpdateCue(r)); }
  void RequestUpdateBall0(const CVector2& v, bool FinishMove) override {
    Send(matchwire::WriteUpdateBall0(v.x, v.y, FinishMove ? 1 : 0));
  }
  void RequestUpdateSpin(const CVector2& v) override { Send(matchwire::WriteUpdateSpin(v.x, v.y)); }
  void RequestUpdateForce(double d) override { Send(matchwire::WriteUpdateForce(d)); }
  void RequestShoot(double fx, double fy, double sx, double sy) override {
    matchwire::CStrike s;
    s.ForceX = fx;
    s.ForceY = fy;
    s.SpinX = sx;
    s.SpinY = sy;
    Send(matchwire::WriteStrikeRequest(s));
  }
  static void Send(const CPacket& p) { CPacketHandler::Instance().SendPacket(p); }
};

}  // namespace

GameController::GameController(match::PoolTable& table) : table_(&table), tableLife_(table.Lifetime()) {}

GameController::~GameController() = default;

CPool& GameController::Pool() { return table_->Pool(); }

void GameController::Awake() {
  RegisterInstance(this);
  controlsLink_.Register(this);
  panelsLink_.Register(this);
  screensLink_.Register(this);
  Pool().Listener = this;
  if (CGlobal::PoolMode != EPoolMode::Replay) Pool().ShotObserver = &Recorder;
  Rules.View = this;
  SyncRules();
  CCue* cue = Pool().ObjectCue ? dynamic_cast<CCue*>(Pool().ObjectCue) : nullptr;
  if (cue) botCue_ = std::make_unique<SceneBotCue>(*cue);
  Bot = std::make_unique<CBot>(&Pool(), botCue_.get());
  RegisterFingerAnimation();
  // Escape is the back button; an open popup is closed before the match is left.
  host::AddKeyListener(this, [this](const host::KeyEvent& k) {
    if (k.Code != host::Key::Back) return;
    // Back (Escape) leaves the tutorial, which then counts as done.
    if (Pool().PoolMode == EPoolMode::Tutorial) {
      SkipTutorial();
      return;
    }
    if (popups::CloseTopmostPopup()) return;
    // Editing the training table: back leaves the mode first.
    if (Drill && Drill->Mode() != match::DrillEditor::EMode::None) {
      Drill->SetMode(match::DrillEditor::EMode::None);
      return;
    }
    OnButtonBack();
  });
}

void GameController::Start() {
  // The scene sets the popups after this controller was created.
  if (PopupTutorial) {
    PopupTutorial->OnShowTutorialCue = [this] { ShowTutorialCue(); };
    PopupTutorial->OnSkip = [this] { ClearTutorialHints(); };
  }
  if (PopupResult) {
    PopupResult->OnRematch = [this] { StartGame(); };
    PopupResult->OnBack = [this] { OnButtonBack(); };
  }
  // Scene start, by mode; the offline modes start their first game here, once the table and the
  // controls exist.
  switch (CGlobal::PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
      StartGame();
      break;
    case EPoolMode::Training:
      StartGame();
      // Started with a drill (rackmoor --drill FILE): the table opens set up from it.
      if (Drill && !match::StartDrill().empty()) Drill->LoadFrom(match::StartDrill());
      break;
    case EPoolMode::Online:
      // Strikes and aim leave through the connection unless a test installed its own relay.
      if (!match::IOnlineRelay::Instance) {
        ownRelay_ = std::make_unique<NetRelay>();
        relayLink_.Register(ownRelay_.get());
      }
      if (Matching) Matching->Show();
      else SetShown(PopupMatching, true);
      // Brought back into a running game while this scene loaded: the game goes on from its data.
      if (CPoolGame* game = CPoolGame::Current(); game && game->PendingGameData) {
        const matchwire::CGameData data = *game->PendingGameData;
        game->PendingGameData.reset();
        OnGameData(data);
      }
      break;
    case EPoolMode::Replay:
      SetShown(PopupMatching, false);
      break;
    case EPoolMode::Tutorial:
      StartTutorial();
      break;
    case EPoolMode::Arcade:
      break;
  }
}

void GameController::Update(float frameTime) {
  if (!Bot) return;
  // The plan belongs to one turn: a timeout or the end of the game takes it away.
  if (Bot->IsBusy()) {
    CPoolGame* game = CPoolGame::Current();
    if (Rules.IsGameFinished() || leaving_ || !game || game->Turn != botSeat_) Bot->Cancel();
  }
  Bot->Update(frameTime);
}

void GameController::OnDestroy() {
  if (Bot) Bot->Cancel();
  controlsLink_.Reset();
  panelsLink_.Reset();
  screensLink_.Reset();
  relayLink_.Reset();
  ownRelay_.reset();
  // The scene may take the table down first.
  if (!tableLife_.expired() && Pool().Listener == this) Pool().Listener = nullptr;
  if (!tableLife_.expired() && Pool().ShotObserver == &Recorder) Pool().ShotObserver = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Game flow

void GameController::StartGame() {
  if (Bot) Bot->Cancel();
  botSeat_ = nullptr;
  if (PopupResult) PopupResult->Hide();
  if (PopupNotice) PopupNotice->Hide();
  if (CGlobal::GameLogic) CGlobal::GameLogic->StartGame();
  CPool& pool = Pool();
  pool.PoolMode = CGlobal::PoolMode;
  pool.Reset();
  // A frame is worth keeping where two sides play it to a result.
  if (pool.PoolMode == EPoolMode::Single1 || pool.PoolMode == EPoolMode::Single2 || pool.PoolMode == EPoolMode::Online)
    Recorder.Begin(pool);
  else
    Recorder.Stop();
  SyncRules();
  Rules.OnGameStart();
  ShowHandAfterRack();
  switch (pool.PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
      ShowPlayersInfo();
      HidePanelTraining();
      UpdatePlayersInfo();
      UpdateTurn(Rules.TimeTurn, 0, 0, 0, 0);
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

namespace {

// A short fingerprint of where every ball came to rest (FNV-1a over the alive flags and the
// positions to a ten-thousandth), so the traces of all tables of a match can be compared shot by shot.
std::string TableDigest(const CPool& pool) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (const CBall& b : pool.BallList) {
    mix(b.IsAlive() ? 1 : 0);
    if (!b.IsAlive()) continue;
    mix(static_cast<std::uint64_t>(std::llround(b.GetPosition().x * 1e4)));
    mix(static_cast<std::uint64_t>(std::llround(b.GetPosition().y * 1e4)));
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

}  // namespace

void GameController::OnActionFinish(EActionType Type) {
  if (Type == EActionType::Shoot) Recorder.OnShotEnd(Pool());
  if (Type == EActionType::Shoot && Pool().PoolMode == EPoolMode::Online && host::TraceUiEnabled())
    host::TraceUi("shot end " + TableDigest(Pool()));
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

// The 8-ball decision of the two offline modes.
void GameController::FinishShootOffline() {
  SyncRules();
  const CShotOutcome outcome = Rules.OfflineDecision();
  if (outcome.Decided && OnDecision) OnDecision(outcome);
}

// Online the server judges the shot; its answer brings the next turn.
void GameController::FinishShootOnline() {
  Pool().SetTableState(EPoolState::None);
  SendShootEnd();
}

matchwire::CShotReport GameController::BuildShootEnd(const CPool& pool) { return matchwire::ReportOfTable(pool); }

void GameController::SendShootEnd() {
  // A spectator's table follows the players' shots; only the players report them.
  if (CGlobal::PoolMode != EPoolMode::Online || !CGlobal::GameLogic || CGlobal::GameLogic->IsViewer) return;
  CPacketHandler::Instance().SendPacket(matchwire::WriteShotReport(BuildShootEnd(Pool())));
}

void GameController::FinishShootTutorial() {
  // Ball 1 dropped: the tutorial is done (whatever the cue ball did); otherwise it starts over.
  if (Pool().CheckBallFall(1)) ShowTutorialFinish();
  else RestartTutorial();
}

void GameController::UpdateTurn(int timeTurn, int CueId, int LevelForce, int LevelAim, int LevelSpin) {
  SyncRules();
  Rules.UpdateTurn(timeTurn, CueId, LevelForce, LevelAim, LevelSpin);
}

void GameController::SyncRules() {
  Rules.Pool = &Pool();
  // The tutorial plays without a match: its drops and contacts stay silent.
  Rules.GameLogic = Pool().PoolMode == EPoolMode::Tutorial ? nullptr : CPoolGame::Current();
}

// ---------------------------------------------------------------------------------------------
// The rules' screen side

void GameController::UpdatePlayersInfo() {
  const EPoolMode mode = Pool().PoolMode;
  if (!IsOfflineMatch(mode) && mode != EPoolMode::Online) return;
  CPoolGame* game = CPoolGame::Current();
  if (!game || !game->Me) return;
  if (PlayerList[0]) PlayerList[0]->UpdateInfo(game->Me);
  if (PlayerList[1]) PlayerList[1]->UpdateInfo(game->GetNextClient(game->Me));
  // Against the computer its panel says which opponent level plays.
  for (PlayerController* p : PlayerList) {
    if (!p) continue;
    const CGameClient* seat = p->GameClient;
    const bool bot = mode == EPoolMode::Single1 && seat && seat != game->Me;
    p->ShowLevel(bot ? (BotLevelFor ? BotLevelFor(*seat) : match::BotLevel()) : 0);
  }
}

void GameController::UpdatePlayerInfo(CGameClient& Client) {
  for (PlayerController* p : PlayerList)
    if (p && p->GameClient == &Client) p->UpdateInfo(&Client);
}

void GameController::SetPanelsTurn(CGameClient& Player, int timeTurn) {
  CPoolGame* game = CPoolGame::Current();
  const int on = game && &Player == game->Me ? 0 : 1;
  // Only online matches have a game clock (the server's); a local one would stand at 00:00.
  const bool clock = Pool().PoolMode == EPoolMode::Online;
  if (PlayerController* p = PlayerList[on]) {
    p->SetTurn(true, static_cast<float>(timeTurn));
    p->ShowClock(clock);
    if (clock) p->StartClock(static_cast<float>(Player.GameTime));
  }
  if (PlayerController* p = PlayerList[1 - on]) {
    p->SetTurn(false, 0);
    p->StopClock();
    p->ShowClock(clock);
  }
}

void GameController::UpdateCue(int ClientId, const CCueInfo& Cue) {
  if (CueController::Instance) CueController::Instance->UpdateCue(ClientId, Cue);
}

void GameController::ResetShotControls() {
  if (SpinController::Instance) SpinController::Instance->Hide();
  if (ForceController::Instance) ForceController::Instance->Reset();
  if (CueController::Instance) CueController::Instance->Reset();
}

void GameController::CalculateBotShoot(CPoolClient& Player) {
  if (!Bot) return;
  botSeat_ = Player.GameClient;
  Bot->Level = BotLevelFor && Player.GameClient ? BotLevelFor(*Player.GameClient) : match::BotLevel();
  Bot->CalculateShoot(CBotClient::From(Player));
}

void GameController::ShowPopupNotice(const std::string& Content, float Timeout) {
  if (PopupNotice) PopupNotice->Show(Content, Timeout);
}

void GameController::ShowPopupResult(bool IsWin, bool IsExit) {
  if (Bot) Bot->Cancel();
  SaveRecordedFrame();
  StopAllClock();
  for (PlayerController* p : PlayerList)
    if (p) p->SetTurn(false, 0);
  // The panels behind the popup show the frame's new score, as the popup does.
  UpdatePlayersInfo();
  if (!PopupResult) return;
  CPoolGame* game = CPoolGame::Current();
  auto line = [](const CGameClient* c) {
    return c ? c->RealName + "  " + std::to_string(c->Score) : std::string();
  };
  if (game && game->Me) {
    const CGameClient* other = game->GetNextClient(game->Me);
    PopupResult->SetPlayers(line(game->Me), line(other));
    if (CGlobal::PoolMode == EPoolMode::Online && other) {
      PopupResult->SetFigures(IsWin, game->Me->GoldAdd, game->Me->EloAdd, other->GoldAdd, other->EloAdd);
      PopupResult->SetTiers(game->Me->GetLevelUp(), other->GetLevelUp());
    }
  }
  PopupResult->Show(IsWin, IsExit);
  // Offline the match is settled at once.
  if (CGlobal::PoolMode != EPoolMode::Online) PopupResult->ShowButtons();
}

void GameController::SaveRecordedFrame() {
  if (!Recorder.Recording()) return;
  Recorder.Stop();
  if (!match::FrameSavingEnabled() || Recorder.Frame().Shots.empty()) return;
  const char* mode = Pool().PoolMode == EPoolMode::Online ? "online" : Pool().PoolMode == EPoolMode::Single1 ? "single1" : "single2";
  match::SaveFrame(Recorder.Frame(), mode);
}

void GameController::PlaySingle(ESfx Clip, double Volume) { controls::PlaySfx(Clip, Volume); }

void GameController::StopAllClock() {
  for (PlayerController* p : PlayerList)
    if (p) p->StopClock();
}

// ---------------------------------------------------------------------------------------------
// Panels and chat

void GameController::OnTurnTimeout() {
  SyncRules();
  // Ignored while balls move, after the game and outside the offline matches.
  const CShotOutcome outcome = Rules.OnTurnTimeout();
  if (outcome.Decided && OnDecision) OnDecision(outcome);
}

void GameController::OnChat(const std::string& Text) {
  // Online the text is shown when the server relays it back.
  DeliverChat(CGlobal::PoolMode, PlayerList[0], Text,
              [](const std::string& t) { CPacketHandler::Instance().RequestGameChat(t); });
}

void GameController::OnEmo(int EmoId) {
  DeliverEmo(CGlobal::PoolMode, PlayerList[0], EmoId, [](int id) { CPacketHandler::Instance().RequestGameEmotion(id); });
}

void GameController::OnButtonUserInfo(int AccountId) {
  // Profiles of other players exist only online: the server answers with the profile popup.
  if (CGlobal::PoolMode != EPoolMode::Online) return;
  CPacketHandler::Instance().RequestUserInfo(AccountId);
}

// ---------------------------------------------------------------------------------------------
// Feedback

void GameController::OnFirstTouchBall(CBall& Ball) {
  SyncRules();
  Rules.OnFirstTouchBall(Ball);
}

void GameController::OnBallFall(CBall& Ball, const CHole& Hole) {
  SyncRules();
  Rules.OnBallFall(Ball, Hole);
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
  if (RelayAllowed(Force) && match::IOnlineRelay::Instance) match::IOnlineRelay::Instance->RequestUpdateCue(r);
}

void GameController::OnMoveBall0(const CVector2& v, bool Force, bool FinishMove) {
  if (RelayAllowed(Force) && match::IOnlineRelay::Instance) match::IOnlineRelay::Instance->RequestUpdateBall0(v, FinishMove);
}

void GameController::OnUpdateSpin(const CVector2& v, bool Force) {
  if (RelayAllowed(Force) && match::IOnlineRelay::Instance) match::IOnlineRelay::Instance->RequestUpdateSpin(v);
}

void GameController::OnUpdateCharge(double d, bool Force) {
  if (RelayAllowed(Force) && match::IOnlineRelay::Instance) match::IOnlineRelay::Instance->RequestUpdateForce(d);
}

void GameController::RequestShoot(double fx, double fy, double sx, double sy) {
  if (CGlobal::PoolMode != EPoolMode::Online || !CGlobal::GameLogic || !match::IOnlineRelay::Instance) return;
  match::IOnlineRelay::Instance->RequestShoot(fx, fy, sx, sy);
}

// ---------------------------------------------------------------------------------------------
// Tutorial hook, buttons and panels

void GameController::StartTutorial() {
  host::LogDebug("Start tutorial");
  TutorialStep = 0;
  HideAll();
  CPool& pool = Pool();
  pool.PoolMode = CGlobal::PoolMode;
  pool.Reset();
  SyncRules();
  pool.HideHand();  // the tutorial has no ball in hand: the finger is the only hand shown
  SetShown(TutorialFinger, false);
  SetShown(TutorialSkipHint, true);
  if (PopupTutorial) PopupTutorial->ShowFx(TEXT_TUTORIAL_WELCOME, TUTORIAL_TITLE, 1);
}

void GameController::RestartTutorial() {
  TutorialStep = 0;
  HideAll();
  CPool& pool = Pool();
  pool.PoolMode = CGlobal::PoolMode;
  pool.Reset();
  pool.HideHand();  // a dropped cue ball leaves no ball in hand here: one hand (the finger) only
  SetShown(TutorialFinger, false);
  if (PopupTutorial) PopupTutorial->ShowFx(TEXT_TUTORIAL_RETRY, TUTORIAL_TITLE, 1);
}

void GameController::ShowTutorialCue() {
  if (Pool().PoolMode != EPoolMode::Tutorial) return;
  if (TutorialFinger) {
    TutorialFinger->SetActive(true);
    host::PlayAnimation(*TutorialFinger, FINGER_ANIMATION);
  }
  TutorialStep = 1;
  ShowPanelTutorial(TEXT_TUTORIAL_CUE);
}

void GameController::ShowTutorialForce() {
  TutorialStep = 2;
  SetShown(TutorialFinger, false);
  ShowPanelTutorial(TEXT_TUTORIAL_FORCE);
  Pool().ShowForceBar(false);
}

void GameController::ShowTutorialFinish() {
  TutorialStep = 3;
  HidePanelTutorial();
  SetShown(TutorialSkipHint, false);
  if (PopupTutorial) PopupTutorial->ShowFx(TEXT_TUTORIAL_FINISH, TUTORIAL_TITLE, 3);
}

void GameController::SkipTutorial() {
  if (Pool().PoolMode != EPoolMode::Tutorial || !PopupTutorial) return;
  PopupTutorial->Skip();
}

void GameController::ClearTutorialHints() {
  TutorialStep = 3;
  HidePanelTutorial();
  SetShown(TutorialFinger, false);
  SetShown(TutorialSkipHint, false);
}

void GameController::ShowPanelTutorial(const std::string& Content) {
  if (TextTutorial)
    if (host::Label* l = TextTutorial->GetLabel()) l->Text = Content;
  SetShown(PanelTutorial, true);
  host::TracePopup("PanelTutorial", Content);
}

void GameController::HidePanelTutorial() { SetShown(PanelTutorial, false); }

void GameController::HideAll() { HidePanelTutorial(); }

void GameController::OnButtonBack() {
  if (leaving_) return;
  switch (Pool().PoolMode) {
    case EPoolMode::Single1:
    case EPoolMode::Single2:
    case EPoolMode::Training:
      // Also during a shot: the scene goes, and the bot's plan and the table with it.
      leaving_ = true;
      if (Bot) Bot->Cancel();
      controls::LoadScene("Home");
      break;
    case EPoolMode::Arcade:
      leaving_ = true;
      controls::LoadScene("Map");
      break;
    case EPoolMode::Online:
      // Leaving an online match asks first; yes sends the quit request, and the server's answer
      // (the own seat left) loads the home screen.
      match::ShowQuitConfirmation();
      break;
    case EPoolMode::Tutorial:
    case EPoolMode::Replay:
      break;
  }
}

void GameController::OnButtonTrainingRack() {
  if (Drill) Drill->SetMode(match::DrillEditor::EMode::None);
  if (CueController::Instance) CueController::Instance->Reset();
  Pool().Reset();
  ShowHandAfterRack();
}

void GameController::OnButtonTrainingMove() {
  if (Drill) Drill->ToggleMode(match::DrillEditor::EMode::Move);
}

void GameController::OnButtonTrainingRemove() {
  if (Drill) Drill->ToggleMode(match::DrillEditor::EMode::Remove);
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

// ---------------------------------------------------------------------------------------------
// The online match messages

namespace {

// A ball record of the server's table applied to this one; the codec already dropped records
// with an id outside the table or a non-finite position.
void ApplyBallRecord(CPool& pool, const matchwire::CBallRecord& r) {
  CBall& b = pool.BallList[static_cast<std::size_t>(r.Id)];
  if (r.Alive == 1) {
    b.SetVelocity(CVector3::zero);
    if (b.IsAlive()) b.SetAllPosition(CVector3(r.X, r.Y, 0.0));
    else pool.RestoreBall(r.Id, r.X, r.Y);
  } else if (b.IsAlive()) {
    pool.KillBall(r.Id);
  }
}

}  // namespace

void GameController::ShowResultButtons() {
  if (PopupResult) PopupResult->ShowButtons();
}

void GameController::OnSetTurn(CGameClient& Mover, const matchwire::CTurn& Turn) {
  CPoolGame* game = CPoolGame::Current();
  UpdateTurn(Turn.TurnTime, Turn.CueId, Turn.LevelForce, Turn.LevelAim, Turn.LevelSpin);
  CPool& pool = Pool();
  pool.IsFirstShoot = Turn.Break == 1;
  pool.IsShootFoul = Turn.Foul == 1;
  pool.SetTableState(EPoolState::CueRotate);
  if (Turn.Break == 1) pool.ShowFxFlyingText(game && &Mover == game->Me ? TEXT_YOU_BREAK : TEXT_OPPONENT_BREAKS);
  if (OnOnlineTurn) OnOnlineTurn(Mover);
}

void GameController::OnGameStart(const std::vector<std::pair<int, int>>& Clocks) {
  for (const auto& [position, seconds] : Clocks) {
    if (position < 0 || position > 1 || !PlayerList[position]) continue;
    PlayerList[position]->StartClock(static_cast<float>(seconds));
    PlayerList[position]->StopClock();
  }
  if (PopupResult) PopupResult->Hide();
  StartGame();
}

void GameController::OnInitBalls(const std::vector<matchwire::CBallRecord>& Balls) {
  CPool& pool = Pool();
  for (const matchwire::CBallRecord& r : Balls) pool.InitBall(r.Id, r.X, r.Y, r.Alive == 1);
}

void GameController::OnPush(const matchwire::CStrike& Strike, bool Own) {
  if (!Own) {
    if (SpinController::Instance) SpinController::Instance->SetSpinTarget(CVector2(Strike.SpinX, Strike.SpinY));
    CPool& pool = Pool();
    pool.SetTableState(EPoolState::Moving);
    // Every table of the match strikes with the fixed step, so the shot is the same everywhere.
    pool.SetCurrentDeltaTime(CPool::FIXED_STEP);
    pool.Shoot(CVector3(Strike.ForceX, Strike.ForceY, 0.0));
  }
  StopAllClock();
}

void GameController::OnPushEnd(const matchwire::CTableState& Table) {
  CPool& pool = Pool();
  for (const matchwire::CBallRecord& r : Table.Balls) ApplyBallRecord(pool, r);
  if (Table.RestoreBall0 == 1) pool.RestoreBall0();
}

void GameController::OnInitPlayerBalls(CGameClient& Player, int StartIndex, const std::vector<int>& Balls) {
  SyncRules();
  Rules.InitPlayerBallList(Player, StartIndex, Balls);
  CPoolGame* game = CPoolGame::Current();
  if (game && &Player == game->Me) Pool().ShowFxFlyingText(StartIndex > 7 ? TEXT_STRIPES : TEXT_SOLIDS);
}

void GameController::OnRemovePlayerBalls(CGameClient& Player, const std::vector<int>& Balls, bool AddBall8) {
  SyncRules();
  Rules.RemovePlayerBallFall(Player, Balls, AddBall8);
}

void GameController::OnShootFoul(const matchwire::CFoul& Foul) {
  if (Foul.Flag != 0) Pool().IsShootFoul = true;
  ShowPopupNotice(Foul.Text, CShotRules::NOTICE_TIME);
}

void GameController::OnSetBall8() { Pool().RestoreBall8(); }

void GameController::OnNoResponse(int Seconds) {
  ShowPopupNotice(TEXT_WAITING, static_cast<float>(std::clamp(Seconds, 0, 3600)));
}

void GameController::OnGameResult(bool IsWin, bool IsExit) {
  Pool().SetTableState(EPoolState::None);
  match::HideAllPopups();
  ShowPopupResult(IsWin, IsExit);
  if (OnOnlineResult) OnOnlineResult(IsWin, IsExit);
}

void GameController::OnGameData(const matchwire::CGameData& Data) {
  SetShown(PopupMatching, false);
  if (PopupResult) PopupResult->Hide();
  StartGame();
  CPool& pool = Pool();
  for (const matchwire::CBallRecord& r : Data.Balls)
    if (r.Alive == 1) ApplyBallRecord(pool, r);
  if (Data.RestoreBall0 == 1) pool.RestoreBall0();
  for (int id : Data.Killed)
    if (pool.BallList[static_cast<std::size_t>(id)].IsAlive()) pool.KillBall(id);
  CPoolGame* game = CPoolGame::Current();
  if (!game) return;
  SyncRules();
  for (const matchwire::CGameDataPlayer& pl : Data.Players)
    if (CGameClient* seat = game->GetGameClientById(pl.ClientId)) Rules.InitPlayerBallList(*seat, pl.StartIndex, pl.Balls);
  CGameClient* mover = game->GetGameClientById(Data.TurnClientId);
  if (!mover) return;
  game->SetTurn(mover);
  UpdateTurn(Data.TurnTime, Data.CueId, Data.LevelForce, Data.LevelAim, Data.LevelSpin);
  pool.IsFirstShoot = false;
  pool.IsShootFoul = false;
  pool.SetTableState(EPoolState::CueRotate);
  if (OnOnlineTurn) OnOnlineTurn(*mover);
}

void GameController::OnAim(int Id, const matchwire::CAim& Aim) {
  CCue* cue = Pool().ObjectCue ? dynamic_cast<CCue*>(Pool().ObjectCue) : nullptr;
  switch (Id) {
    case CPoolGameIds::MT_BIA_UPDATE_CUE:
      if (cue) cue->SetRotate(Aim.A, true);
      break;
    case CPoolGameIds::MT_BIA_UPDATE_FORCE:
      if (cue) cue->SetCharge(Aim.A);
      break;
    case CPoolGameIds::MT_BIA_UPDATE_SPIN:
      if (SpinController::Instance) SpinController::Instance->SetSpinTarget(CVector2(Aim.A, Aim.B));
      break;
    case CPoolGameIds::MT_BIA_UPDATE_BALL0: {
      CPool& pool = Pool();
      pool.SetBallPosition(0, CVector3(Aim.A, Aim.B, 0.0));
      pool.HideHand();
      if (Aim.Finished == 1) {
        pool.ShowCue();
        pool.ShowGuide();
      } else {
        pool.HideCue();
        pool.HideGuide();
      }
      break;
    }
    default:
      break;
  }
}
