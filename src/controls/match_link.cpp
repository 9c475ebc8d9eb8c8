#include "controls/match_link.h"

#include "host/audio.h"
#include "physics/pool.h"

namespace controls {

bool TurnGateOpen(const CPool* pool) {
  if (!pool) return false;
  if (pool->PoolMode != EPoolMode::Single1 && pool->PoolMode != EPoolMode::Online) return true;
  return IMatchLink::Instance && IMatchLink::Instance->IsLocalPlayerTurn();
}

void PlaySfx(const char* clip, float volume) { host::PlayClip(clip, volume); }

}  // namespace controls
