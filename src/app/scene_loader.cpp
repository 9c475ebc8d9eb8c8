/*
 * Switches scenes at once by name, or loads Home in the background and activates it when ready.
 * Both ways hide the global popups, and each home load carries a number so that its routine stops
 * once a newer one begins.
 */
#include "app/scene_loader.h"

#include <algorithm>

#include "host/log.h"
#include "host/scene.h"
#include "model/common.h"
#include "net/packet_handler.h"
#include "popups/popup_manager.h"

namespace {

void HideGlobalPopups() {
  if (PopupManager::Instance) PopupManager::Instance->HideAll();
}

}  // namespace

void SceneLoader::Awake() {
  if (TryRegisterInstance(this)) loaderLink_.Register(this);
}

void SceneLoader::OnDestroy() { loaderLink_.Reset(); }

void SceneLoader::LoadScene(const std::string& Name) {
  HideGlobalPopups();
  host::LoadScene(Name);
}

void SceneLoader::LoadSceneHome() {
  IsLoadHomeDone = false;
  host::StartRoutine(this, LoadHomeAsync(++generation_));
}

host::Routine SceneLoader::LoadHomeAsync(std::uint64_t Generation) {
  auto op = host::LoadSceneAsync("Home");
  op->AllowSceneActivation = false;
  while (!op->IsDone() && Generation == generation_) {
    // The host's progress stops at 0.9 while activation is held back.
    const float p = std::clamp(op->Progress() / 0.9f, 0.0f, 1.0f);
    // The flag lets this block run once: the loop keeps turning until activation completes, and
    // would otherwise send the request every frame.
    if (p >= 1 && !IsLoadHomeDone) {
      op->AllowSceneActivation = true;
      IsLoadHomeDone = true;
      HideGlobalPopups();
      CPacketHandler::Instance().RequestHotGame(CCommon::APP_BIA);
    }
    co_await host::NextFrame();
  }
}
