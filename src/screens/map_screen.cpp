/*
 * Builds the arcade map as a fixed picture with two working buttons, and handles leaving it.
 * BuildMap creates the pictures, buttons and settings popup first, then adds the MapController and
 * hands it the popup. The buttons look the controller up when clicked, and the Back key shares the
 * home button's path.
 */
#include "screens/map_screen.h"

#include "host/input.h"
#include "model/app_links.h"
#include "popups/popup_controller.h"
#include "screens/home_popups.h"
#include "screens/widgets.h"

namespace screens {

void MapController::Awake() {
  host::AddKeyListener(this, [this](const host::KeyEvent& k) {
    // Back first goes to the open popups; only when CloseTopmostPopup returns false does the key
    // leave the map. Other keys never reach that call.
    if (k.Code == host::Key::Back && !popups::CloseTopmostPopup()) OnButtonHome();
  });
}

void MapController::OnButtonHome() {
  if (model::ISceneLoader::Instance) model::ISceneLoader::Instance->LoadScene("Home");
  else host::LoadScene("Home");
}

void MapController::OnButtonSetting() {
  if (!PopupSetting) return;
  // Opened as it is: the map does not refresh the popup first.
  PopupSetting->ShowFx();
}

void BuildMap(host::Scene& s) {
  host::Object& root = s.Canvas().AddChild("Map");
  MakePicture(root, "Background", "UI/background", {0, 0}, {1280, 720}, {0.7f, 0.8f, 1, 1});
  MakeLabel(root, "Title", "ARCADE", {0, 290}, 56, colors::Gold);
  // The stages of the arcade road, drawn along a winding path.
  const host::Vec2 stops[] = {{-480, -160}, {-300, -40}, {-120, -150}, {60, -20}, {240, -130}, {420, 0}, {520, 150}};
  // The count must match the entries in stops. Index 0 makes Stop1 at (-480, -160), the only gold
  // one; index 6 makes Stop7 at (520, 150).
  for (int i = 0; i < 7; ++i) {
    MakePicture(root, "Stop" + std::to_string(i + 1), "UI/button_round", stops[i], {88, 88},
                i == 0 ? colors::Gold : host::Color{0.6f, 0.65f, 0.75f, 1});
    MakeLabel(root, "StopText" + std::to_string(i + 1), std::to_string(i + 1), stops[i], 32, colors::Dark);
  }
  MakeLabel(root, "Note", "New stages open as you win matches.", {0, 200}, 24, colors::Muted);
  host::Object* r = &root;
  // The controller does not exist yet, so the callbacks keep the root pointer by value and fetch
  // the component on each click.
  auto ctl = [r] { return r->GetComponent<MapController>(); };
  MakeButton(root, "ButtonHome", "", {-580, 300}, {64, 64}, "UI/icon_back", [ctl] { ctl()->OnButtonHome(); });
  MakeButton(root, "ButtonSetting", "", {580, 300}, {64, 64}, "UI/icon_settings", [ctl] { ctl()->OnButtonSetting(); });
  PopupSettingController& setting = PopupSettingController::Create(root);
  MapController& c = root.AddComponent<MapController>();
  c.PopupSetting = &setting;
}

}  // namespace screens
