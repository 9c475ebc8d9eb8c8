/*
 * Steers an unattended client from Home to a running table and logs what it sees there. On Home it
 * alternates between asking for the featured table and pressing that card's watch button; in an
 * online Game it hooks the result callback once per visit. Each scene's branch resets the state of
 * the other, so the cycle can repeat.
 */
#include "app/watcher.h"

#include <cmath>

#include "host/log.h"
#include "host/object.h"
#include "host/scene.h"
#include "match/game_controller.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/packet_handler.h"
#include "online/pool_game.h"
#include "screens/list_popups.h"

namespace app {

void Watcher::Awake() { host::DontDestroyOnLoad(GetObject()); }

void Watcher::Update(float frameTime) {
  host::Scene* scene = host::ActiveScene();
  // A NaN added to a timer would make its less-than test false and end the wait at once.
  if (!scene || !std::isfinite(frameTime)) return;
  if (scene->Name() == "Home") {
    hooked_ = false;
    OnHome(frameTime);
    return;
  }
  if (scene->Name() != "Game") return;
  joining_ = false;
  askTime_ = 0;
  GameController* game = GameController::Instance;
  if (!game || CGlobal::PoolMode != EPoolMode::Online) return;
  if (!hooked_) {
    hooked_ = true;
    spectator_ = false;
    ++TablesWatched;
    host::Log("Watch: at the table");
    game->OnOnlineResult = [](bool, bool exit) {
      host::Log(std::string("Watch: result") + (exit ? " (exit)" : ""));
    };
  }
  // The server's spectator join can arrive a few steps after the scene has started.
  CPoolGame* logic = CPoolGame::Current();
  // The flag latches, so the line is logged once per table although IsViewer is checked every
  // frame.
  if (!spectator_ && logic && logic->IsViewer) {
    spectator_ = true;
    host::Log("Watch: at the table as a spectator");
  }
}

void Watcher::OnHome(float frameTime) {
  if (CLobby::Instance().Me.ClientId == 0) return;
  if (joining_) {
    joinTime_ += frameTime;
    // While a join is pending nothing else is asked; after JOIN_TIMEOUT without reaching Game,
    // polling resumes.
    if (joinTime_ < JOIN_TIMEOUT) return;
    joining_ = false;
  }
  askTime_ += frameTime;
  if (askTime_ < ASK_EVERY) return;
  askTime_ = 0;
  // The answer fills the featured card (HomeController::UpdateHotGame); a running table has both
  // seats taken.
  const auto& games = CLobby::Instance().LobbyGameList;
  host::Object* card = host::FindObject("Canvas/Home/Featured/MatchItem");
  auto* item = card ? card->GetComponent<screens::MatchItemController>() : nullptr;
  // The ids must match because the button acts on the card, which may still show a different table
  // from the list's first.
  if (!games.empty() && games.front().CountClient >= 2 && item && item->HasGame && item->TableId == games.front().TableId) {
    joining_ = true;
    joinTime_ = 0;
    host::Log("Watch: joining table " + std::to_string(item->TableId));
    item->OnButtonWatch();
    return;
  }
  CPacketHandler::Instance().RequestHotGame(9);
}

}  // namespace app
