/*
 * Builds and runs the popups around a match: a notice that closes by itself, the tutorial steps,
 * and the result board. Each Create makes the objects by name and leaves the popup inactive. For a
 * result, the caller sets the figures and tiers first and then calls Show, which consumes them and
 * sends the coins to the winner's side. The buttons stay hidden until ShowButtons, which also
 * starts the rematch countdown. Online, the buttons send requests through the packet handler;
 * otherwise they use the callbacks.
 */
#include "popups/match_popups.h"

#include <cmath>

#include "host/log.h"
#include "host/object.h"
#include "host/scene.h"
#include "host/settings.h"
#include "model/app_links.h"
#include "model/global.h"
#include "net/packet_handler.h"
#include "physics/vector.h"
#include "host/tween.h"
#include "popups/coin_holder.h"
#include "popups/fx_number.h"
#include "popups/popup_manager.h"
#include "popups/splash_link.h"

namespace {

// A missing object or one without a label is skipped, so callers can pass the result of a lookup
// unchecked.
void SetLabel(host::Object* o, const std::string& text) {
  if (o == nullptr) return;
  if (host::Label* l = o->GetLabel()) l->Text = text;
}

void PlaySound(ESfx clip) {
  if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlaySingle(clip);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Notice

PopupNoticeController& PopupNoticeController::Create(host::Object& parent) {
  host::Object& obj = parent.AddChild("PopupNotice");
  obj.Position = {0, 200, -40};
  auto& back = obj.AddChild("Panel").AddPicture("UI/panel_small");
  back.Size = {620, 80};
  back.Tint = {0, 0, 0, 0.7f};
  host::Object& content = obj.AddChild("Content");
  content.Position = {0, 0, -0.1f};
  auto& text = content.AddLabel();
  text.FontSize = 28;
  text.WrapWidth = 600;
  auto& tween = obj.AddComponent<host::UiTween>();
  // Hide leaves the object active when it has a tween to play, so switching it off is left to the
  // closing run.
  tween.DeactivateWhenClosed = true;
  tween.Duration = 0.2f;
  auto& notice = obj.AddComponent<PopupNoticeController>();
  obj.SetActive(false);
  return notice;
}

void PopupNoticeController::Awake() {
  PopupController::Awake();
  BackKey = EBack::Pass;  // it closes by itself and takes no pointer either
  // One tween serves both directions: Show starts it from state 0, Hide from state 1.
  TweenToShow = TweenToHide = AnimShowHide;
}

void PopupNoticeController::Show(const std::string& Text, float Time) {
  SetText(Content, Text);
  GetObject().SetActive(true);
  if (TweenToShow) {
    // Put back to the start, so a notice that replaces one still on screen plays its opening
    // again. The time left is set anew below as well.
    TweenToShow->SetState(0);
    TweenToShow->Play();
  }
  // At least one frame on screen, so a zero or bad time still closes by itself.
  TimeLeft = std::isfinite(Time) && Time > 0 ? Time : 1e-6f;
  host::TracePopup(GetObject().Name(), Text);
}

void PopupNoticeController::Hide() {
  // Cleared before anything else, so that Update stops counting and does not call Hide again on
  // the next frame.
  TimeLeft = 0;
  if (!GetObject().ActiveSelf()) return;
  if (TweenToHide) {
    TweenToHide->SetState(1);
    TweenToHide->Play();
  } else {
    GetObject().SetActive(false);
  }
}

void PopupNoticeController::Update(float frameTime) {
  if (TimeLeft <= 0) return;
  // A bad or zero frame time leaves the notice up. With the minimum of 1e-6 s, the first frame of
  // ordinary length closes it.
  if (std::isfinite(frameTime) && frameTime > 0) TimeLeft -= frameTime;
  if (TimeLeft <= 0) Hide();
}

// ---------------------------------------------------------------------------------------------
// Tutorial

PopupTutorialController& PopupTutorialController::Create(host::Object& parent) {
  popups::PopupLayout layout;
  layout.PanelSize = {760, 400};
  auto& popup = popups::CreatePopup<PopupTutorialController>(parent, "PopupTutorial", layout);
  popups::AddPopupButton(popup.GetObject(), "ButtonOk", "OK", {0, -130}, [p = &popup] { p->OnButtonClose(); });
  // The close button skips the tutorial; OK goes on with it.
  if (host::Object* close = popup.GetObject().Find("ButtonClose"))
    if (host::Button* b = close->GetButton()) b->OnClick = [p = &popup] { p->Skip(); };
  popup.GetObject().SetActive(false);
  return popup;
}

void PopupTutorialController::ShowFx(const std::string& Text, const std::string& TitleText, int NewStep) {
  // Step decides what OnButtonClose does, and open_ lets it act once for this showing.
  Step = NewStep;
  open_ = true;
  PopupController::ShowFx(Text, TitleText);
}

void PopupTutorialController::OnButtonClose() {
  // A second press while the popup is still closing would otherwise give the cue again. Steps
  // other than 1 and 3 just close.
  if (!open_) return;
  open_ = false;
  if (Step == 3) {
    Complete();
  } else if (Step == 1) {
    if (OnShowTutorialCue) OnShowTutorialCue();
  }
  HideFx();
}

void PopupTutorialController::Skip() {
  const bool wasOpen = open_;
  open_ = false;
  // Must run before Complete, which sets completed_ and would make this test fail. After a
  // completed tutorial, Skip no longer reports a skip.
  if (!completed_ && OnSkip) OnSkip();
  Complete();
  // Skip may be called with no step on screen; the tutorial is then completed without a closing
  // animation.
  if (wasOpen) HideFx();
}

void PopupTutorialController::Complete() {
  if (completed_) return;  // once, however many ways the player leaves
  completed_ = true;
  // Stored before the sign-in or the scene change is started, so what comes next already finds the
  // tutorial marked as done.
  host::Settings().SetInt(KEY_TUTORIAL_COMPLETED, 1);
  if (popups::ISplashLink::Instance) {
    if (PopupManager::Instance) PopupManager::Instance->ShowPopupWaiting();
    popups::ISplashLink::Instance->SetIsLogined(false);
  } else if (model::ISceneLoader::Instance) {
    // A replay from the command line has no sign-in to start: back home.
    model::ISceneLoader::Instance->LoadScene("Home");
  } else {
    host::LoadScene("Home");
  }
}

void PopupTutorialController::Hide() {
  // Closing by a way other than the buttons also ends the step, so a late OK press does nothing.
  open_ = false;
  PopupController::Hide();
}

// ---------------------------------------------------------------------------------------------
// Result

PopupResultController& PopupResultController::Create(host::Object& parent) {
  popups::PopupLayout layout;
  layout.PanelSize = {820, 460};
  layout.HasClose = false;
  // The object is built bare and gets its controller only after the children, because Awake looks
  // them up by name. A name changed here must be changed there too.
  host::Object& obj = popups::BuildPopupObject(parent, "PopupResult", layout);
  host::Object& glow = obj.AddChild("Glow");
  host::Picture& burst = glow.AddPicture("UI/glow");
  burst.Size = {200, 200};
  burst.Tint = {1, 1, 1, 0.9f};
  glow.Position.z = -0.05f;
  host::Object& win = obj.AddChild("Win");
  win.AddLabel("WINNER").FontSize = 30;
  win.GetLabel()->Tint = {1, 0.85f, 0.3f, 1};
  win.Position.z = -0.1f;
  // Index 0 is the player's own side, on the left at x = -200; index 1 is the opponent's, on the
  // right at x = 200. The arrays filled in Awake, SetFigures and SetTiers keep the same order.
  for (int i = 0; i < 2; ++i) {
    host::Object& line = obj.AddChild(i == 0 ? "Player1" : "Player2");
    line.Position = {i == 0 ? -200.0f : 200.0f, 60, -0.1f};
    line.AddLabel().FontSize = 30;
    host::Object& gold = obj.AddChild(i == 0 ? "TextGold1" : "TextGold2");
    gold.Position = {i == 0 ? -200.0f : 200.0f, 10, -0.1f};
    gold.AddLabel().FontSize = 26;
    host::Object& elo = obj.AddChild(i == 0 ? "TextElo1" : "TextElo2");
    elo.Position = {i == 0 ? -200.0f : 200.0f, -30, -0.1f};
    elo.AddLabel().FontSize = 22;
  }
  host::Object& board = obj.AddChild("BoardPlaceBet");
  board.Position = {0, -80, -0.1f};
  // The board's coin stack sits behind its figure; its coins fly to the winner's side.
  popups::CoinHolder& boardCoins = popups::CoinHolder::Create(board, "CoinsBoard", 0, 0);
  boardCoins.GetObject().Position.z = 0.05f;
  // Without a label the holder still counts its GoldBet down, but writes it nowhere.
  boardCoins.CoinValue = nullptr;  // the board's own figure counts down instead
  host::Object& boardBet = board.AddChild("BoardBet");
  boardBet.AddLabel().FontSize = 28;
  boardBet.AddComponent<popups::FxNumber>();
  for (int i = 0; i < 2; ++i) {
    const float x = i == 0 ? -200.0f : 200.0f;
    // The tier markers stand beside the Elo figure they explain.
    host::Object& up = obj.AddChild(i == 0 ? "LevelUp1" : "LevelUp2");
    up.Position = {x + 60, -30, -0.1f};
    up.AddPicture("UI/level_up").Size = {36, 36};
    up.SetActive(false);
    host::Object& down = obj.AddChild(i == 0 ? "LevelDown1" : "LevelDown2");
    down.Position = {x + 60, -30, -0.1f};
    down.AddPicture("UI/level_down").Size = {36, 36};
    down.SetActive(false);
    // Where the board's coins land: a stack on the outer side of the side's gold figure.
    popups::CoinHolder::Create(obj, i == 0 ? "AnimPlayer1" : "AnimPlayer2", i == 0 ? -310.0f : 310.0f, 10);
  }
  // The buttons get their handlers further down, since the controller they call does not exist
  // yet.
  host::Object& rematch = popups::AddPopupButton(obj, "ButtonRematch", "REMATCH", {-150, -150}, nullptr);
  host::Object& back = popups::AddPopupButton(obj, "ButtonBack", "BACK", {150, -150}, nullptr);
  auto& popup = obj.AddComponent<PopupResultController>();
  rematch.GetButton()->OnClick = [p = &popup] { p->OnButtonRematch(); };
  back.GetButton()->OnClick = [p = &popup] { p->OnButtonBack(); };
  // Hidden from the start (a start-time hide would run only at the first showing, after the
  // buttons had been shown).
  popup.HideButtons();
  obj.SetActive(false);
  return popup;
}

void PopupResultController::Awake() {
  PopupController::Awake();
  BackKey = EBack::Hold;  // the match ends through its buttons, not by closing the result
  host::Object& obj = GetObject();
  // A part that is not found stays null, and the methods test for that before they use it.
  ButtonRematch = obj.Find("ButtonRematch");
  ButtonBack = obj.Find("ButtonBack");
  TextRematch = ButtonRematch ? ButtonRematch->Find("Text") : nullptr;
  Win = obj.Find("Win");
  Glow = obj.Find("Glow");
  TextPlayer[0] = obj.Find("Player1");
  TextPlayer[1] = obj.Find("Player2");
  TextGold[0] = obj.Find("TextGold1");
  TextGold[1] = obj.Find("TextGold2");
  TextElo[0] = obj.Find("TextElo1");
  TextElo[1] = obj.Find("TextElo2");
  BoardPlaceBet = obj.Find("BoardPlaceBet");
  LevelUp[0] = obj.Find("LevelUp1");
  LevelUp[1] = obj.Find("LevelUp2");
  LevelDown[0] = obj.Find("LevelDown1");
  LevelDown[1] = obj.Find("LevelDown2");
  AnimPlayer1 = obj.Find("AnimPlayer1");
  AnimPlayer2 = obj.Find("AnimPlayer2");
  if (host::Object* coins = obj.Find("BoardPlaceBet/CoinsBoard")) CoinsBoard = coins->GetComponent<popups::CoinHolder>();
}

namespace {

// The plain decimal form of a figure: no money format, integers without a fraction.
std::string Plain(double v, bool plus) {
  // The tolerance lets a sum that is a rounding error away from a whole number print as one:
  // 94.9999999999 gives "95", while 12.5 keeps its fraction.
  std::string s = std::fabs(v - std::round(v)) < 1e-9 ? std::to_string(static_cast<long long>(std::llround(v)))
                                                      : FormatDouble(v);
  // The plus goes to zero as well: with plus set, 95 gives "+95", 0 gives "+0" and -20 stays
  // "-20".
  return plus && v >= 0 ? "+" + s : s;
}

}  // namespace

void PopupResultController::SetFigures(bool OwnWins, double OwnGold, int OwnElo, double OtherGold, int OtherElo) {
  // Only the winner's figures are given a plus; the loser's are printed with the sign they came
  // with.
  SetLabel(TextGold[0], Plain(OwnGold, OwnWins));
  SetLabel(TextElo[0], Plain(OwnElo, OwnWins));
  SetLabel(TextGold[1], Plain(OtherGold, !OwnWins));
  SetLabel(TextElo[1], Plain(OtherElo, !OwnWins));
  // Kept for PayOut, so this has to be called before Show; otherwise no coins fly.
  winnerGold_ = OwnWins ? OwnGold : OtherGold;
}

void PopupResultController::SetTiers(int Own, int Other) {
  // Only the sign counts: above zero shows the level-up marker, below zero the level-down marker,
  // and zero neither. Show reads the values and resets them.
  tiers_[0] = Own;
  tiers_[1] = Other;
}

void PopupResultController::HideAllLevelUp() {
  for (int i = 0; i < 2; ++i) {
    if (LevelUp[i]) LevelUp[i]->SetActive(false);
    if (LevelDown[i]) LevelDown[i]->SetActive(false);
  }
}

void PopupResultController::PayOut(int Side) {
  host::Object* to = Side == 0 ? AnimPlayer1 : AnimPlayer2;
  host::Object* other = Side == 0 ? AnimPlayer2 : AnimPlayer1;
  // The loser's stack is switched off and the winner's on, because an earlier result may have left
  // them the other way round.
  if (other) other->SetActive(false);
  if (to) to->SetActive(true);
  PlaySound(ESfx::SfxCoin);
  const double gold = winnerGold_;
  // Taken once, so a later result shown without new figures does not pay this sum again.
  winnerGold_ = 0;
  auto* dest = to ? to->GetComponent<popups::CoinHolder>() : nullptr;
  if (!dest || !CoinsBoard) return;
  // Coins of an earlier showing still in the air are dropped with their holders' figures.
  for (popups::CoinHolder* h : {CoinsBoard, dest}) {
    host::Object& o = h->GetObject();
    for (std::size_t i = 0; i < o.ChildCount(); ++i)
      if (o.Child(i).GetComponent<popups::EffectCoin>()) o.Child(i).Destroy();
    // Stops a transfer still under way: the holder's Update does nothing while NumCoin is 0.
    h->NumCoin = 0;
    h->HideHeap();
    h->HideValue();
  }
  // Written as a negation so that NaN, which fails every comparison, is turned away too.
  if (!(gold > 0) || !std::isfinite(gold)) return;  // offline, or nothing won
  // The receiver starts from 0 and is told the exact total before the first coin leaves, because
  // the last coin replaces its figure with that total.
  dest->SetMoney(0);
  dest->SetReceiveBet(gold);
  // The path runs from where the board's coins appear, over an arc, to the receiving stack.
  const host::Vec3 from = CoinsBoard->GetObject().WorldPosition();
  const host::Vec3 at = dest->GetObject().WorldPosition();
  // The 48 matches the height at which SpawnCoin places a result coin, so the coin does not jump
  // when it starts on the path. In the popup's own coordinates, a win by the player runs from (0,
  // -32) over (-155, 40) to (-310, 10).
  const host::Vec3 start{from.x, from.y + 48, at.z - 0.3f};
  const host::Vec3 end{at.x, at.y, at.z - 0.3f};
  const host::Vec3 mid{(start.x + end.x) / 2, std::max(start.y, end.y) + 30, at.z - 0.3f};
  // Each side has a path name of its own, registered again at each payout from the current
  // positions.
  const char* path = Side == 0 ? popups::CoinHolder::COIN_PATH_1 : popups::CoinHolder::COIN_PATH_2;
  host::RegisterPath(path, {start, mid, end});
  CoinsBoard->PerformMovingCoins(gold, path, dest, true);
}

void PopupResultController::PlayFxPlayer() { PayOut(0); }
void PopupResultController::PlayFxOpponent() { PayOut(1); }

void PopupResultController::SetPlayers(const std::string& Own, const std::string& Other) {
  SetLabel(TextPlayer[0], Own);
  SetLabel(TextPlayer[1], Other);
}

void PopupResultController::Show(bool WinFlag, bool IsExit) {
  IsWin = WinFlag;
  // Clears the markers of the previous result; those of this one are switched on further down,
  // from the stored tiers.
  HideAllLevelUp();
  // The badge and glow over the winner's side.
  if (Win) Win->Position = {WinFlag ? -200.0f : 200.0f, 130, Win->Position.z};
  // The starburst shines behind the badge, above the winner's name, which it would wash out.
  if (Glow) Glow->Position = {WinFlag ? -200.0f : 200.0f, 130, Glow->Position.z};
  // Also ends a countdown left from an earlier showing. The buttons return only through a separate
  // call to ShowButtons.
  HideButtons();
  // The stake board pays out.
  if (BoardPlaceBet) {
    BoardPlaceBet->SetActive(true);
    if (host::Object* bet = BoardPlaceBet->Find("BoardBet"))
      if (auto* fx = bet->GetComponent<popups::FxNumber>()) fx->SetValueFx(195, 0, 1);
  }
  PopupController::ShowFx(IsExit ? "Quit game" : "", WinFlag ? "YOU WIN" : "YOU LOSE");
  if (WinFlag) PlayFxPlayer();
  else PlayFxOpponent();
  for (int i = 0; i < 2; ++i) {
    if (tiers_[i] > 0 && LevelUp[i]) LevelUp[i]->SetActive(true);
    if (tiers_[i] < 0 && LevelDown[i]) LevelDown[i]->SetActive(true);
    tiers_[i] = 0;  // a later offline result has no tiers
  }
  PlaySound(WinFlag ? ESfx::SfxWin : ESfx::SfxLose);
}

void PopupResultController::ShowButtons() {
  // A positive Timeout is what makes Update count and rewrite the rematch caption.
  Timeout = BUTTON_TIMEOUT;
  buttonsShown_ = true;
  if (ButtonRematch) ButtonRematch->SetActive(true);
  if (ButtonBack) ButtonBack->SetActive(true);
}

void PopupResultController::HideButtons() {
  Timeout = 0;
  // Cleared along with the buttons, so that a press arriving after they were hidden is ignored.
  buttonsShown_ = false;
  if (ButtonRematch) ButtonRematch->SetActive(false);
  if (ButtonBack) ButtonBack->SetActive(false);
}

void PopupResultController::Hide() {
  // Stops the caption from counting on once the result is closed.
  Timeout = 0;
  PopupController::Hide();
}

void PopupResultController::OnButtonRematch() {
  if (!buttonsShown_) return;
  // Hidden before the action, so one showing of the buttons yields one request or callback,
  // whichever button is pressed first.
  HideButtons();
  if (CGlobal::PoolMode == EPoolMode::Online) {
    // Online, the popup stays open with its buttons hidden while the request is out; offline it
    // closes here and the callback starts the next game.
    CPacketHandler::Instance().RequestReady();
    return;
  }
  Hide();
  if (OnRematch) OnRematch();
}

void PopupResultController::OnButtonBack() {
  if (!buttonsShown_) return;
  HideButtons();
  if (CGlobal::PoolMode == EPoolMode::Online) {
    CPacketHandler::Instance().RequestQuitGame();
    return;
  }
  // Unlike the offline rematch, this does not hide the popup itself; leaving the result is up to
  // the callback.
  if (OnBack) OnBack();
}

void PopupResultController::Update(float frameTime) {
  // Turns whether or not a countdown is running. A frame time that is not finite counts as 0,
  // since one NaN would stay in the rotation for good.
  if (Glow) Glow->Rotation -= 50 * (std::isfinite(frameTime) ? frameTime : 0.0f);
  if (Timeout <= 0) return;
  if (std::isfinite(frameTime) && frameTime > 0) Timeout -= frameTime;
  // Running out only restores the plain caption: the buttons stay up and still work.
  if (Timeout <= 0) {
    Timeout = 0;
    SetLabel(TextRematch, "REMATCH");
  } else {
    // The cast drops the fraction, so 4.7 s left reads "REMATCH(4)" and the last second reads
    // "REMATCH(0)".
    SetLabel(TextRematch, "REMATCH(" + std::to_string(static_cast<int>(Timeout)) + ")");
  }
}
