/*
 * Turns the dispatcher's screen calls into changes in the running match scene. Calls for user info
 * or the shop close the open popups and then open one of the two built here. Calls for chat,
 * emotions, the cue and the cloth are checked and passed on to the scene's hooks. The cue button
 * works the other way: a press sends a shop request, and its answer brings the cues to show. The
 * popups are attached after the component is created, so each popup call tests its pointer first.
 */
#include "match/game_screens.h"

#include "match/pictures.h"
#include "model/lobby.h"
#include "net/net_links.h"
#include "net/packet_handler.h"
#include "screens/home_popups.h"
#include "screens/profile_popups.h"
#include "screens/shop_popup.h"
#include "screens/widgets.h"

namespace match {

namespace {

namespace pic = match::pictures;

class GameScreenLinks final : public host::Component,
                              public net::IGameScreen,
                              public net::IPlayerPanels,
                              public net::IPopupResult,
                              public net::ICueControl {
 public:
  explicit GameScreenLinks(GameScreenHooks hooks) : hooks_(std::move(hooks)) {}
  // Not owned: the popups live under the popup root, and both pointers stay null until
  // AddGameScreens fills them.
  screens::PopupUserInfoController* PopupUserInfo = nullptr;
  screens::PopupCueTableController* PopupCues = nullptr;

  void Awake() override {
    gameLink_.Register(this);
    panelsLink_.Register(this);
    resultLink_.Register(this);
    cueLink_.Register(this);
  }
  // Gives up the four links taken in Awake, so that no dispatcher call reaches the component once
  // it is destroyed.
  void OnDestroy() override {
    gameLink_.Reset();
    panelsLink_.Reset();
    resultLink_.Reset();
    cueLink_.Reset();
  }

  void ShowPopupUserInfo(int Type) override {
    // Runs before the null check, so the other popups close even when there is none to open.
    NetLinks::HideAllPopups();
    if (!PopupUserInfo) return;
    PopupUserInfo->ShowFx();
    PopupUserInfo->UpdateInfo(Type);
  }
  void ShowPopupShop(int Type) override {
    NetLinks::HideAllPopups();
    if (!PopupCues) return;
    PopupCues->ShowFx();
    PopupCues->UpdateInfo(Type);
  }
  void UpdateTable() override {
    const int id = CLobby::Instance().Me.TableId;
    // Only the cloths the art has: another id keeps the cloth on the table.
    if (id < 0 || id > 15 || !hooks_.SetTableImages) return;
    // The rear picture is found by name, the cloth's name plus "_rear", so each cloth needs both
    // pictures.
    hooks_.SetTableImages(pic::Table(id), pic::Table(id) + "_rear");
  }
  // The result popup's chat goes to the same panels: they stay visible around it.
  void ShowChat(int Position, const std::string& Text) override {
    // A position other than 0 or 1 is dropped, and the text is cleaned before the hook gets it.
    if (Position >= 0 && Position <= 1 && hooks_.ShowChat) hooks_.ShowChat(Position, screens::CleanText(Text));
  }
  void ShowEmo(int Position, int EmoId) override {
    if (Position >= 0 && Position <= 1 && hooks_.ShowEmo) hooks_.ShowEmo(Position, EmoId);
  }
  void UpdateCue(int ClientId, const CCueInfo& Cue) override {
    if (hooks_.UpdateCue) hooks_.UpdateCue(ClientId, Cue);
  }

  // The in-match cue button: the owned cues arrive with the shop answer.
  void OnButtonCues() {
    screens::PlayButton();
    // When no request may begin, the press ends here with only its sound and no packet is sent.
    if (!screens::BeginRequest()) return;
    CPacketHandler::Instance().RequestBiaShop();
  }

 private:
  GameScreenHooks hooks_;
  core::Registration<net::IGameScreen> gameLink_;
  core::Registration<net::IPlayerPanels> panelsLink_;
  core::Registration<net::IPopupResult> resultLink_;
  core::Registration<net::ICueControl> cueLink_;
};

}  // namespace

host::Object& AddGameScreens(host::Object& canvas, host::Object& popupRoot, GameScreenHooks hooks) {
  auto& links = canvas.AddChild("GameScreens").AddComponent<GameScreenLinks>(std::move(hooks));
  links.PopupUserInfo = &screens::PopupUserInfoController::Create(popupRoot);
  links.PopupCues = &screens::PopupCueTableController::Create(popupRoot);
  GameScreenLinks* l = &links;
  host::Object& button = screens::MakeButton(canvas, "ButtonCues", "Cues", {560, -300}, {130, 56}, "UI/button",
                                             [l] { l->OnButtonCues(); }, 22);
  button.Position.z = -5;
  button.SetActive(false);
  return button;
}

}  // namespace match
