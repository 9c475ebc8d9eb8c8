// The matchmaking overlay of the "Game" scene: the own card against a searching opponent card
// with the elapsed and estimated waiting times, until the match holds two players; then the stake
// animation, and three seconds after the opponent was found the ready message.
#pragma once

#include "host/component.h"
#include "host/object.h"

namespace screens {
class PlayerInfoController;
}
namespace popups {
class FxNumber;
}
namespace host {
class UiTween;
}

namespace match {

class MatchingController : public host::Component {
 public:
  static constexpr float READY_DELAY = 3.0f;
  static constexpr const char* ESTIMATE = "Estimate ";

  // -1 idle, 0 searching, 2 opponent found and counting down.
  int State = -1;
  screens::PlayerInfoController* PlayerInfo = nullptr;
  screens::PlayerInfoController* OpponentInfo = nullptr;
  host::Object* TimeCounter = nullptr;
  host::Object* EstimateTime = nullptr;
  host::Object* VS = nullptr;
  host::Object* BoardBet = nullptr;
  host::Object* PanelBottom = nullptr;  // holds the back button
  host::Object* PanelTop = nullptr;     // the waiting clock and the estimate
  // The four panels open when the screen starts; the bottom one (the back button) closes when
  // the opponent is found or the player leaves.
  host::UiTween* AnimPlayer = nullptr;
  host::UiTween* AnimOpponent = nullptr;
  host::UiTween* AnimTop = nullptr;
  host::UiTween* AnimBottom = nullptr;
  host::Object* PlacePlayer = nullptr;
  host::Object* PlaceOpponent = nullptr;
  popups::FxNumber* NumberBetBoard = nullptr;
  popups::FxNumber* NumberPlayer = nullptr;
  popups::FxNumber* NumberOpponent = nullptr;
  double CurrentTime = 0;
  double Time1 = 0;
  // Counts ready messages sent (the unattended player and tests read it).
  int ReadySent = 0;

  // Builds the overlay under parent (inactive).
  static MatchingController& Create(host::Object& parent);

  void Show();
  void Hide();
  void Reset();
  void Update(float frameTime) override;
  void OnButtonBack();
  void PlayFx();
  void FxBoardBet();
};

}  // namespace match
