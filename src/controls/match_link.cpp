/*
 * Decides whether the local user may act on the table, and sends sounds and scene loads through
 * the registered managers, or straight to the host when there is none.
 */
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
  return controls::IMatchLink::Instance && controls::IMatchLink::Instance->IsLocalPlayerTurn();
}

void PlaySfx(ESfx clip, double volume) {
  if (model::ISoundManager::Instance) {
    model::ISoundManager::Instance->PlaySingle(clip, volume);
    return;
  }
  // The host path drops zero, negative and non-finite volumes and caps the rest, so 1.5 plays as
  // 1.0.
  if (!std::isfinite(volume) || !(volume > 0.0)) return;
  host::PlayClip(SfxClipName(clip), static_cast<float>(std::min(volume, 1.0)));
}

void LoadScene(const std::string& name) {
  if (model::ISceneLoader::Instance) model::ISceneLoader::Instance->LoadScene(name);
  else host::LoadScene(name);
}

}  // namespace controls
