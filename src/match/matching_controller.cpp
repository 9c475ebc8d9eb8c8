/*
 * Runs the screen shown while an opponent is being sought, from the first second of waiting to the
 * ready request. Create builds it hidden, and Show resets and reveals it. Update then drives it
 * through State: 0 searches and counts the time, 2 means an opponent was found and a short delay
 * is running, and -1 means the ready request has gone out. The match is noticed by polling the
 * shared game logic each frame, not by a callback.
 */
#include "match/matching_controller.h"

#include <cmath>

#include "host/log.h"
#include "host/timers.h"
#include "host/tween.h"
#include "match/match_popups_link.h"
#include "model/app_links.h"
#include "model/common.h"
#include "model/global.h"
#include "net/net_links.h"
#include "net/packet_handler.h"
#include "online/game_logic.h"
#include "popups/fx_number.h"
#include "screens/player_card.h"

namespace match {

namespace {

void SetText(host::Object* o, const std::string& text) {
  if (o)
    if (host::Label* l = o->GetLabel()) l->Text = text;
}

void SetShown(host::Object* o, bool shown) {
  if (o) o->SetActive(shown);
}

// A panel's open/close: the cards widen into place, the top and bottom bars grow in height.
host::UiTween& PanelTween(host::Object& panel, host::Vec2 closedScale) {
  auto& t = panel.AddComponent<host::UiTween>();
  t.Duration = 0.35f;
  t.ClosedScale = closedScale;
  return t;
}

void Open(host::UiTween* t) {
  if (!t) return;
  // A panel whose tween deactivates it when closed, as the bottom one does, must be active again
  // before it can open.
  t->GetObject().SetActive(true);
  t->SetState(0);
  t->Play();
}

void Close(host::UiTween* t) {
  if (!t) return;
  t->SetState(1);
  t->Play();
}

host::Object& Label(host::Object& parent, const char* name, const std::string& text, float size, host::Vec2 at) {
  host::Object& o = parent.AddChild(name);
  o.Position = {at.x, at.y, -0.1f};
  o.AddLabel(text).FontSize = size;
  return o;
}

popups::FxNumber& Number(host::Object& parent, const char* name, host::Vec2 at) {
  host::Object& o = Label(parent, name, "0", 26, at);
  return o.AddComponent<popups::FxNumber>();
}

}  // namespace

MatchingController& MatchingController::Create(host::Object& parent) {
  host::Object& root = parent.AddChild("PopupMatching");
  root.Position.z = -20;
  auto& back = root.AddChild("Panel").AddPicture("UI/panel_small");
  back.Size = {1000, 560};
  back.Tint = {0, 0, 0, 0.8f};
  auto& m = root.AddComponent<MatchingController>();
  m.PlayerInfo = &screens::MakePlayerCard(root, "PlayerInfo", {-300, 60});
  m.OpponentInfo = &screens::MakePlayerCard(root, "OpponentInfo", {300, 60});
  m.VS = &Label(root, "VS", "VS", 60, {0, 60});
  m.PanelTop = &root.AddChild("PanelTop");
  m.TimeCounter = &Label(*m.PanelTop, "TimeCounter", "00:00", 30, {0, -60});
  m.EstimateTime = &Label(*m.PanelTop, "EstimateTime", "", 24, {0, -100});
  m.BoardBet = &root.AddChild("BoardBet");
  m.NumberBetBoard = &Number(*m.BoardBet, "NumberBetBoard", {0, 60});
  m.PlacePlayer = &root.AddChild("PlacePlayer");
  m.NumberPlayer = &Number(*m.PlacePlayer, "NumberPlayer", {-300, -60});
  m.PlaceOpponent = &root.AddChild("PlaceOpponent");
  m.NumberOpponent = &Number(*m.PlaceOpponent, "NumberOpponent", {300, -60});
  m.PanelBottom = &root.AddChild("PanelBottom");
  host::Object& button = m.PanelBottom->AddChild("ButtonBack");
  button.Position = {0, -220, -0.1f};
  button.AddPicture("UI/button").Size = {240, 72};
  Label(button, "Text", "BACK", 30, {0, 0});
  MatchingController* self = &m;
  // The button sits below the object that carries the controller, so the captured pointer relies
  // on the two being destroyed together.
  button.AddButton([self] { self->OnButtonBack(); });
  m.AnimPlayer = &PanelTween(m.PlayerInfo->GetObject(), {0.2f, 1.0f});
  m.AnimOpponent = &PanelTween(m.OpponentInfo->GetObject(), {0.2f, 1.0f});
  m.AnimTop = &PanelTween(*m.PanelTop, {1.0f, 0.2f});
  m.AnimBottom = &PanelTween(*m.PanelBottom, {1.0f, 0.2f});
  // Closed, the back button is gone: nothing can press it.
  m.AnimBottom->DeactivateWhenClosed = true;
  root.SetActive(false);
  return m;
}

void MatchingController::Show() {
  // Resetting before activation keeps the previous search's state from showing when the popup
  // appears.
  Reset();
  GetObject().SetActive(true);
}

void MatchingController::Hide() { GetObject().SetActive(false); }

// Returns to searching from any state, so the popup can be used again. ReadySent is left as it is
// and keeps counting across searches.
void MatchingController::Reset() {
  State = 0;
  CurrentTime = 0;
  Time1 = 0;
  if (PlayerInfo) PlayerInfo->UpdateInfo();
  if (OpponentInfo) OpponentInfo->UpdateFinding();
  Open(AnimTop);
  Open(AnimPlayer);
  Open(AnimOpponent);
  Open(AnimBottom);
  SetShown(VS, true);
  SetShown(BoardBet, false);
  SetShown(PlacePlayer, false);
  SetShown(PlaceOpponent, false);
  SetText(TimeCounter, CCommon::TimeFormatShort(0));
  if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlayMusic(1);
}

void MatchingController::Update(float frameTime) {
  // A NaN would stay in CurrentTime and Time1 for good, and since NaN <= 0 is false, the ready
  // request would never be sent. Bad frame times therefore count as zero.
  if (!std::isfinite(frameTime) || frameTime < 0) frameTime = 0;
  if (State == 0) {
    CGameLogic* logic = CGlobal::GameLogic.get();
    if (logic && logic->GetNumPlayer() == 2) {
      // Leaving state 0 at once makes this block, with its sounds and logged event, run once per
      // search.
      State = 2;
      Time1 = READY_DELAY;
      // Without an own client or a next one, the card keeps its searching look, but the match
      // still goes ahead.
      if (OpponentInfo && logic->Me)
        if (const CGameClient* other = logic->GetNextClient(logic->Me)) OpponentInfo->UpdateInfo(*other);
      Close(AnimBottom);
      PlayFx();
      if (model::ISoundManager::Instance) {
        model::ISoundManager::Instance->StopMusic();
        model::ISoundManager::Instance->PlaySingle(ESfx::SfxMatchFound, 1.0);
      }
      if (net::INetPlatform::Instance) net::INetPlatform::Instance->LogEvent("PoolMatchFound", 1);
      if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlaySingle(ESfx::SfxCoin, 1.0);
      return;
    }
    CurrentTime += frameTime;
    SetText(TimeCounter, CCommon::TimeFormatShort(CurrentTime));
    // Written again every frame, so a change of TimeMatching during the search shows up.
    SetText(EstimateTime, std::string(ESTIMATE) + CCommon::TimeFormatShort(CGlobal::TimeMatching));
    return;
  }
  if (State == 2 && Time1 > 0) {
    Time1 -= frameTime;
    // The delay ends on the first frame that reaches or passes zero: with 0.01 s left and a frame
    // of 0.02 s, Time1 becomes -0.01 and the request goes out.
    if (Time1 <= 0) {
      // No branch of Update handles -1, so nothing more is sent until Reset starts a new search.
      State = -1;
      ++ReadySent;
      CPacketHandler::Instance().RequestReady();
    }
  }
}

// The State test also covers the time in which the bottom panel is still closing after a match was
// found. State stays 0 after the quit request, so the clock runs on behind the waiting indicator.
void MatchingController::OnButtonBack() {
  if (State != 0) return;  // the back button exists only while searching
  if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlaySingle(ESfx::SfxButtonBack, 1.0);
  Close(AnimBottom);
  ShowWaiting();
  CPacketHandler::Instance().RequestQuitGame();
}

void MatchingController::PlayFx() {
  SetShown(PlacePlayer, true);
  SetShown(PlaceOpponent, true);
  SetShown(VS, false);
  SetShown(BoardBet, true);
  // The amounts are constants, not read from the match: 100 for each side here, and 2 x 100 = 200
  // for the board in FxBoardBet, which starts one second later.
  if (NumberPlayer) NumberPlayer->SetValueFx(100, 0, 1);
  if (NumberOpponent) NumberOpponent->SetValueFx(100, 0, 1);
  MatchingController* self = this;
  host::Invoke(this, "FxBoardBet", 1.0f, [self] { self->FxBoardBet(); });
}

void MatchingController::FxBoardBet() {
  if (NumberBetBoard) NumberBetBoard->SetValueFx(0, 200, 1);
}

}  // namespace match
