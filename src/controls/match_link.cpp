#include "controls/match_link.h"

#include <algorithm>
#include <cmath>

#include "host/audio.h"
#include "host/scene.h"
#include "physics/pool.h"

namespace controls {

bool TurnGateOpen(const CPool* pool) {
  if (!pool) return false;
  if (pool->PoolMode != EPoolMode::Single1 && pool->PoolMode != EPoolMode::Online) return true;
  return IMatchLink::Instance && IMatchLink::Instance->IsLocalPlayerTurn();
}

namespace {
const char* ClipName(ESfx clip) {
  switch (clip) {
    case ESfx::SfxBall: return "SfxBall";
    case ESfx::SfxCushion: return "SfxCushion";
    case ESfx::SfxCueWeak: return "SfxCueWeak";
    case ESfx::SfxCueStrong: return "SfxCueStrong";
    case ESfx::SfxPocket: return "SfxPocket";
    case ESfx::SfxRack: return "SfxRack";
    case ESfx::SfxRunner: return "SfxRunner";
    case ESfx::SfxButton: return "SfxButton";
    case ESfx::SfxTurn: return "SfxTurn";
    case ESfx::SfxButtonBack: return "SfxButtonBack";
    case ESfx::SfxPopup: return "SfxPopup";
    case ESfx::SfxMusicHome: return "SfxMusicHome";
    case ESfx::SfxMusicLobby: return "SfxMusicLobby";
    case ESfx::SfxMatching: return "SfxMatching";
    case ESfx::SfxMatchFound: return "SfxMatchFound";
    case ESfx::SfxCoin: return "SfxCoin";
    case ESfx::SfxWin: return "SfxWin";
    case ESfx::SfxLose: return "SfxLose";
    case ESfx::SfxShootNice: return "SfxShootNice";
    case ESfx::SfxShootFoul: return "SfxShootFoul";
    case ESfx::SfxClock: return "SfxClock";
  }
  return "";
}
}  // namespace

void PlaySfx(ESfx clip, double volume) {
  if (ISoundManager::Instance) {
    ISoundManager::Instance->PlaySingle(clip, volume);
    return;
  }
  if (!std::isfinite(volume) || !(volume > 0.0)) return;
  host::PlayClip(ClipName(clip), static_cast<float>(std::min(volume, 1.0)));
}

void LoadScene(const std::string& name) {
  if (ISceneLoader::Instance) ISceneLoader::Instance->LoadScene(name);
  else host::LoadScene(name);
}

}  // namespace controls
