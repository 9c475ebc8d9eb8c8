// The match controller of the "Game" scene. It starts games, decides what happens when a shot has
// come to rest (one place per mode: OnFinishShoot), gives the instant feedback of first contacts and
// dropped balls, owns the match screen's buttons and panels, and relays the local player's control
// changes to an online opponent at most once per UpdateInterval.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bot/bot.h"
#include "controls/match_link.h"
#include "host/component.h"
#include "match/player_controller.h"
#include "match/shot_rules.h"
#include "online/pool_game.h"
#include "physics/frame_record.h"
#include "physics/pool_links.h"
#include "physics/vector.h"

namespace host {
class Object;
}
class CPool;
class CGameClient;
class CPoolClient;
class CCue;
class PopupNoticeController;
class PopupTutorialController;
class PopupResultController;

namespace match {
class PoolTable;
class MatchingController;
class DrillEditor;
}

namespace match {
// The online match's outgoing control messages. The match controller registers its network relay
// in Instance for an online match unless a test registered a stand-in first; null sends nothing.
class IOnlineRelay {
 public:
  static inline core::Slot<IOnlineRelay> Instance;
  virtual ~IOnlineRelay() = default;
  virtual void RequestUpdateCue(double r) = 0;
  virtual void RequestUpdateBall0(const CVector2& v, bool FinishMove) = 0;
  virtual void RequestUpdateSpin(const CVector2& v) = 0;
  virtual void RequestUpdateForce(double d) = 0;
  virtual void RequestShoot(double fx, double fy, double sx, double sy) = 0;
};
}  // namespace match

class GameController final : public host::Component,
                             public host::HasInstance<GameController>,
                             public IPoolListener,
                             public controls::IMatchLink,
                             public IShotRulesView,
                             public online::IPoolGameScreens,
                             public match::IMatchController {
 public:
  using host::HasInstance<GameController>::Instance;

  explicit GameController(match::PoolTable& table);
  ~GameController() override;

  // Scene objects of the match screen (each may be absent).
  host::Object* PanelPlayer = nullptr;
  host::Object* PanelTraining = nullptr;
  host::Object* PanelTutorial = nullptr;
  host::Object* ButtonChat = nullptr;
  host::Object* ButtonCues = nullptr;
  host::Object* ButtonBack = nullptr;
  host::Object* PopupMatching = nullptr;
  match::MatchingController* Matching = nullptr;  // the overlay's controller on PopupMatching
  host::Object* TextTutorial = nullptr;
  host::Object* TutorialFinger = nullptr;
  host::Object* TutorialSkipHint = nullptr;
  match::DrillEditor* Drill = nullptr;  // training: moving and removing balls, drills  // "Press Esc to skip the tutorial", while it runs
  // Index 0 shows the local player, 1 the other player.
  PlayerController* PlayerList[2] = {nullptr, nullptr};
  PopupNoticeController* PopupNotice = nullptr;
  PopupTutorialController* PopupTutorial = nullptr;
  PopupResultController* PopupResult = nullptr;

  // The offline 8-ball rules, pointed at this table, the current match and this screen.
  CShotRules Rules;
  // The computer opponent of Single1 (and of both seats in the headless runner).
  std::unique_ptr<CBot> Bot;
  // The bot's level for a seat; unset: the single-player setting (match::BotLevel). The headless
  // runner sets it to play two levels against each other.
  std::function<int(const CGameClient&)> BotLevelFor;
  // Every shot of the current frame (two-player modes); saved when the frame ends if saving is on
  // (match::SetFrameSaving).
  physics::FrameRecorder Recorder;
  // Called after every offline decision and turn timeout with what was decided (the headless
  // runner counts with it).
  std::function<void(const CShotOutcome&)> OnDecision;
  // Online: a turn began (after the turn message or the game data) and a result came; the
  // unattended player drives its seat from these.
  std::function<void(CGameClient&)> OnOnlineTurn;
  std::function<void(bool, bool)> OnOnlineResult;

  // Tutorial texts.
  static constexpr const char* TUTORIAL_TITLE = "TUTORIAL";
  static constexpr const char* TEXT_TUTORIAL_WELCOME =
      "Welcome! Before we find you an opponent, we will teach you the controls. Just follow the instructions.";
  static constexpr const char* TEXT_TUTORIAL_CUE = "Drag your finger to move the cue";
  static constexpr const char* TEXT_TUTORIAL_FORCE = "Drag and release the power bar to make a shot";
  static constexpr const char* TEXT_TUTORIAL_FINISH =
      "Good job! You have just completed the tutorial.\nNow let join the game and become a Rackmoor.";
  static constexpr const char* TEXT_TUTORIAL_RETRY = "Oops! the ball #1 does not fall down.\nTry again.";
  static constexpr const char* FINGER_ANIMATION = "Tutorial Finger Show";

  // Time of the last relayed control change; the first change of a match always goes out.
  float TimeUpdate = -1.0e9f;
  static constexpr float UpdateInterval = 0.2f;
  int TutorialStep = 0;

  void Awake() override;
  void Start() override;
  void Update(float frameTime) override;
  void OnDestroy() override;

  CPool& Pool();

  // --- game flow ---
  void StartGame();
  void OnActionFinish(EActionType Type) override;
  // The end-of-shot decision: one branch per mode.
  void OnFinishShoot();
  void UpdateTurn(int timeTurn, int CueId, int LevelForce, int LevelAim, int LevelSpin);

  // --- instant feedback (from inside the fixed step) ---
  void OnFirstTouchBall(CBall& Ball) override;
  void OnBallFall(CBall& Ball, const CHole& Hole) override;

  // --- turn queries (IPoolListener, controls::IMatchLink) ---
  bool IsLocalPlayerTurn() const override;
  bool IsTurnClient(int ClientId) const override;

  // --- online relay (nothing outside online play) ---
  void OnUpdateCue(double r, bool Force) override;
  void OnMoveBall0(const CVector2& v, bool Force, bool FinishMove) override;
  void OnUpdateSpin(const CVector2& v, bool Force) override;
  void OnUpdateCharge(double d, bool Force) override;
  void RequestShoot(double fx, double fy, double sx, double sy) override;

  // --- tutorial ---
  int GetTutorialStep() const override { return TutorialStep; }
  void StartTutorial();
  void RestartTutorial();
  void ShowTutorialCue();
  void ShowTutorialForce() override;
  void ShowTutorialFinish();
  // Back (Escape) or the tutorial popup's close button: the tutorial ends as if finished.
  void SkipTutorial();
  void ClearTutorialHints();
  void ShowPanelTutorial(const std::string& Content);
  void HidePanelTutorial();
  void HideAll();

  // --- the rules' screen side (IShotRulesView) ---
  void UpdatePlayersInfo() override;
  void UpdatePlayerInfo(CGameClient& Client) override;
  void SetPanelsTurn(CGameClient& Player, int TimeTurn) override;
  void UpdateCue(int ClientId, const CCueInfo& Cue) override;
  void ResetShotControls() override;
  void CalculateBotShoot(CPoolClient& Player) override;
  void ShowPopupNotice(const std::string& Content, float Timeout) override;
  void ShowPopupResult(bool IsWin, bool IsExit) override;
  // Saves the frame just finished (once; only while frame saving is on).
  void SaveRecordedFrame();
  void PlaySingle(ESfx Clip, double Volume) override;

  // --- the online match messages (online::IPoolGameScreens) ---
  void ShowResultButtons() override;
  void OnSetTurn(CGameClient& Mover, const matchwire::CTurn& Turn) override;
  void OnGameStart(const std::vector<std::pair<int, int>>& Clocks) override;
  void OnInitBalls(const std::vector<matchwire::CBallRecord>& Balls) override;
  void OnPush(const matchwire::CStrike& Strike, bool Own) override;
  void OnPushEnd(const matchwire::CTableState& Table) override;
  void OnInitPlayerBalls(CGameClient& Player, int StartIndex, const std::vector<int>& Balls) override;
  void OnRemovePlayerBalls(CGameClient& Player, const std::vector<int>& Balls, bool AddBall8) override;
  void OnShootFoul(const matchwire::CFoul& Foul) override;
  void OnSetBall8() override;
  void OnNoResponse(int Seconds) override;
  void OnGameResult(bool IsWin, bool IsExit) override;
  void OnGameData(const matchwire::CGameData& Data) override;
  void OnAim(int Id, const matchwire::CAim& Aim) override;
  // The end-of-shot report of an online match: the table as this client's simulation left it.
  void SendShootEnd();
  // The report's content, built from the table (tests read it without a connection).
  static matchwire::CShotReport BuildShootEnd(const CPool& pool);

  // Texts of the online match.
  static constexpr const char* TEXT_YOU_BREAK = "You are breaking, good luck!";
  static constexpr const char* TEXT_OPPONENT_BREAKS = "Your opponent is breaking!";
  static constexpr const char* TEXT_STRIPES = "You are Stripes";
  static constexpr const char* TEXT_SOLIDS = "You are Solids";
  static constexpr const char* TEXT_WAITING = "Waiting for opponent response...";

  // --- panels and chat (match::IMatchController) ---
  void OnTurnTimeout() override;
  void OnChat(const std::string& Text) override;
  void OnEmo(int EmoId) override;
  void OnButtonUserInfo(int AccountId) override;
  void StopAllClock();

  // --- buttons and panels ---
  void OnButtonBack();
  void OnButtonTrainingRack();
  void OnButtonTrainingMove();
  void OnButtonTrainingRemove();
  void ShowPanelTraining() { SetShown(PanelTraining, true); }
  void HidePanelTraining() { SetShown(PanelTraining, false); }
  void ShowButtonChat() { SetShown(ButtonChat, true); }
  void HideButtonChat() { SetShown(ButtonChat, false); }
  void ShowButtonCues() { SetShown(ButtonCues, true); }
  void HideButtonCues() { SetShown(ButtonCues, false); }
  void ShowPlayersInfo() { SetShown(PanelPlayer, true); }
  void HidePlayersInfo() { SetShown(PanelPlayer, false); }

 private:
  core::Registration<controls::IMatchLink> controlsLink_;
  core::Registration<match::IMatchController> panelsLink_;
  core::Registration<online::IPoolGameScreens> screensLink_;
  core::Registration<match::IOnlineRelay> relayLink_;  // holds ownRelay_ when it is in use
  // The end of a shot, by mode.
  void FinishShootTraining();
  void FinishShootOffline();
  void FinishShootOnline();
  void FinishShootTutorial();
  // Passes the throttle shared by the four relay kinds (and stamps the time when it does).
  bool RelayAllowed(bool force);
  void ShowHandAfterRack();
  static void SetShown(host::Object* o, bool shown);

  // Points the rules at the table and the current match (the match may be replaced between games).
  void SyncRules();
  // The seat whose shot the bot planned; the plan is dropped once another seat is on turn.
  const CGameClient* botSeat_ = nullptr;
  // The scene is being left: a second back press (or back after the result) does nothing.
  bool leaving_ = false;
  std::unique_ptr<IBotCue> botCue_;

  // The relay this controller installed for online play (removed with it).
  std::unique_ptr<match::IOnlineRelay> ownRelay_;

  match::PoolTable* table_;
  std::weak_ptr<void> tableLife_;
};
