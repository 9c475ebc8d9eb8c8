// The popups of the "Game" scene: the short notice, the tutorial's step popup and the offline
// form of the match result. They reach the match controller only through the callbacks it sets
// (the match layer sits above this one); an unset callback does nothing.
#pragma once
#include <functional>
#include <string>

#include "popups/popup_controller.h"

namespace popups {
class CoinHolder;
}

// A short message over the table that closes by itself. It takes no pointer: the table stays
// playable under it. No sound.
class PopupNoticeController : public popups::PopupController {
 public:
  host::UiTween* TweenToShow = nullptr;  // the same tween plays both ways
  host::UiTween* TweenToHide = nullptr;
  float TimeLeft = 0;  // seconds until Hide; 0: no close pending

  // Builds the popup's object under parent (hidden) and attaches the controller.
  static PopupNoticeController& Create(host::Object& parent);

  void Awake() override;
  // A newer notice replaces the text and restarts the time; a time that is not a positive number
  // closes at the next frame.
  void Show(const std::string& Text, float Time);
  void Hide() override;
  void Update(float frameTime) override;
};

// The tutorial's popup: a title, a text and the step it stands for, returned to the tutorial once
// when it is closed.
class PopupTutorialController : public popups::PopupController {
 public:
  static constexpr const char* KEY_TUTORIAL_COMPLETED = "TutorialCompeleted";
  int Step = 0;
  // Closing a step-1 popup: the tutorial moves on to the cue.
  std::function<void()> OnShowTutorialCue;
  // Skipping: the match screen clears its tutorial hints.
  std::function<void()> OnSkip;

  static PopupTutorialController& Create(host::Object& parent);

  void ShowFx(const std::string& Text, const std::string& TitleText, int NewStep);
  // Step 3 stores the finished tutorial and starts the first sign-in; step 1 asks for the cue.
  // A second press while the popup closes does nothing.
  void OnButtonClose() override;
  // Leaves the tutorial at any step as if it had been finished (the popup's close button, and the
  // back key through the match screen): a player who has played before need not sit through it.
  void Skip();
  void Hide() override;
  bool IsOpen() const { return open_; }

 private:
  void Complete();
  bool open_ = false;
  bool completed_ = false;
};

// The end of a match. Offline it shows who won with the games won, then rematch and back.
class PopupResultController : public popups::PopupController {
 public:
  static constexpr float BUTTON_TIMEOUT = 10;
  host::Object* ButtonRematch = nullptr;
  host::Object* ButtonBack = nullptr;
  host::Object* TextRematch = nullptr;  // the rematch button's label
  host::Object* Win = nullptr;          // the winner badge
  host::Object* Glow = nullptr;
  host::Object* TextPlayer[2] = {nullptr, nullptr};  // own seat, other seat
  host::Object* TextGold[2] = {nullptr, nullptr};    // gold won or lost: own seat, other seat
  host::Object* TextElo[2] = {nullptr, nullptr};
  host::Object* BoardPlaceBet = nullptr;             // the stake board paying out
  host::Object* LevelUp[2] = {nullptr, nullptr};     // rank-tier markers: own seat, other seat
  host::Object* LevelDown[2] = {nullptr, nullptr};
  host::Object* AnimPlayer1 = nullptr;               // where the board's coins land: own side
  host::Object* AnimPlayer2 = nullptr;               // the opponent's side
  popups::CoinHolder* CoinsBoard = nullptr;          // the board's stack, paying the winner
  float Timeout = 0;
  bool IsWin = false;

  // Offline rematch: a new game at the same table. Back: leave the match screen.
  std::function<void()> OnRematch;
  std::function<void()> OnBack;

  static PopupResultController& Create(host::Object& parent);

  void Awake() override;
  // The two seats' lines (own seat first), set by the match controller before Show.
  void SetPlayers(const std::string& Own, const std::string& Other);
  // The online match's figures (set before Show): each side's gold and Elo change; the winner's
  // are written with a "+", a loss carries its own minus sign.
  void SetFigures(bool OwnWins, double OwnGold, int OwnElo, double OtherGold, int OtherElo);
  // The rank-tier changes of the game just ended (1 up, -1 down, 0 same), set before Show.
  void SetTiers(int Own, int Other);
  void HideAllLevelUp();
  // The winner's side receives the board's coins.
  void PlayFxPlayer();
  void PlayFxOpponent();
  // Opens with the outcome; the buttons stay hidden until ShowButtons.
  void Show(bool Win, bool IsExit);
  void ShowButtons();
  void HideButtons();
  void Hide() override;
  // Each runs once per shown button set: a second press before the buttons come back is ignored.
  void OnButtonRematch();
  void OnButtonBack();
  bool ButtonsShown() const { return buttonsShown_; }
  void Update(float frameTime) override;

 private:
  void PayOut(int Side);
  bool buttonsShown_ = false;
  int tiers_[2] = {0, 0};
  double winnerGold_ = 0;  // what the coins carry to the winner (online only)
};
