#include "app/autoplay.h"

#include <algorithm>
#include <cmath>

#include "bot/bot.h"
#include "controls/cue.h"
#include "host/log.h"
#include "host/object.h"
#include "host/scene.h"
#include "match/game_controller.h"
#include "match/pool_table.h"
#include "model/global.h"
#include "model/lobby.h"
#include "net/packet_handler.h"
#include "online/pool_game.h"
#include "physics/pool.h"
#include "popups/common_popups.h"
#include "popups/match_popups.h"
#include "popups/popup_manager.h"

namespace app {

void AutoPlayer::Awake() { host::DontDestroyOnLoad(GetObject()); }

void AutoPlayer::Reconnect(float frameTime) {
  PopupManager* popups = PopupManager::Instance;
  if (!popups || !popups->PopupReconnect || !popups->PopupReconnect->IsShown()) {
    reconnectTime_ = 0;
    return;
  }
  reconnectTime_ += frameTime;
  if (reconnectTime_ < RECONNECT_DELAY) return;
  reconnectTime_ = 0;
  host::Log("Autoplay: reconnecting");
  popups->PopupReconnect->OnButtonReconnect();
}

void AutoPlayer::Update(float frameTime) {
  host::Scene* scene = host::ActiveScene();
  if (!scene || !std::isfinite(frameTime)) return;
  Reconnect(frameTime);
  if (scene->Name() == "Home") {
    hooked_ = false;
    shotPending_ = false;
    homeTime_ += frameTime;
    if (!asked_ && homeTime_ >= JOIN_DELAY && CLobby::Instance().Me.ClientId != 0) {
      asked_ = true;
      ++MatchesAsked;
      host::Log("Autoplay: asking for an online match");
      CPacketHandler::Instance().RequestAutoJoinGame(9);
    }
    return;
  }
  homeTime_ = 0;
  if (scene->Name() != "Game") return;
  asked_ = false;
  GameController* game = GameController::Instance;
  if (!game || CGlobal::PoolMode != EPoolMode::Online) return;
  if (!hooked_) {
    hooked_ = true;
    game->OnOnlineTurn = [this](CGameClient& mover) {
      CPoolGame* logic = CPoolGame::Current();
      if (!logic || &mover != logic->Me) return;
      shotPending_ = true;
      shotTime_ = SHOT_DELAY;
    };
    game->OnOnlineResult = [this](bool won, bool exit) {
      ++results_;
      host::Log(std::string("Autoplay: result ") + (won ? "won" : "lost") + (exit ? " (exit)" : ""));
    };
  }
  if (shotPending_) {
    shotTime_ -= frameTime;
    if (shotTime_ <= 0) {
      shotPending_ = false;
      PlayShot();
    }
  }
  // After a result the table offers rematch and back; the unattended player leaves and asks anew.
  PopupResultController* result = game->PopupResult;
  if (result && result->GetObject().ActiveSelf() && result->ButtonsShown()) result->OnButtonBack();
}

void AutoPlayer::PlayShot() {
  GameController* game = GameController::Instance;
  CPoolGame* logic = CPoolGame::Current();
  if (!game || !logic || logic->Turn != logic->Me) return;
  CPool& pool = game->Pool();
  if (pool.GetPoolState() != EPoolState::CueRotate) return;
  CCue* cue = pool.ObjectCue ? dynamic_cast<CCue*>(pool.ObjectCue) : nullptr;
  if (!cue) return;
  const CPoolClient* own = logic->FindPoolClient(logic->Me);
  CBot planner(&pool, nullptr);
  planner.PoolClient.TargetId = own ? own->TargetId : -1;
  // As the server's house player plays: two unattended players must not repeat one pair of strokes
  // forever, so no cut near 90 degrees (it grazes or misses and leaves the table as it was) and, when
  // snookered, a stroke at the nearest legal ball instead of one fixed direction that may touch nothing.
  planner.MinCutCosine = CBot::kUnattendedMinCutCosine;
  CVector3 dir = planner.CalculateShoot();
  if (dir == CVector3::zero) dir = CBot::NearestLegalBall(pool, planner.PoolClient.TargetId);
  if (dir == CVector3::zero) dir = CVector3(1.0, 0.0, 0.0);
  const double angle = std::atan2(dir.y, dir.x) * 180.0 / M_PI;
  // As the cue control does when the player turns the cue: the picture, then the mirror.
  cue->SetRotate(angle, false);
  if (controls::IMatchLink::Instance) controls::IMatchLink::Instance->OnUpdateCue(angle, true);
  // As the power bar does on release: the stroke, then the moving state.
  const double ratio = std::clamp(STROKE / cue->FullPowerImpulse(), 0.05, 1.0);
  cue->AddForce(ratio);
  pool.SetTableState(EPoolState::Moving);
  ++ShotsPlayed;
  host::Log("Autoplay: shot " + std::to_string(ShotsPlayed));
}

}  // namespace app
