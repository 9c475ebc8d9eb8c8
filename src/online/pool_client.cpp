/*
 * Empties one player's ball list and group; seat and cue stay.
 */
#include "online/pool_client.h"

void CPoolClient::ResetData() {
  BallList.clear();
  TargetId = TARGET_OPEN;
}
