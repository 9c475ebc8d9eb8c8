// One player's 8-ball state in a match: group, balls still to pocket, cue and shot parameters.
#pragma once

#include <vector>

#include "model/shop_items.h"
#include "online/game_client.h"
#include "online/pool_records.h"

class CPoolClient {
 public:
  // Group codes of TargetId.
  static constexpr int TARGET_OPEN = -1;
  static constexpr int TARGET_SOLIDS = 1;
  static constexpr int TARGET_EIGHT = 8;
  static constexpr int TARGET_STRIPES = 9;

  CCueInfo CueInfo;                   // the cue this player uses in the match
  CGameClient* GameClient = nullptr;  // the player's seat in the match that owns this record
  std::vector<pool_records::CBallInfo> BallList;  // object balls still to pocket
  int TargetId = TARGET_OPEN;  // 1 solids, 9 stripes, 8 only the 8-ball left, -1 open
  pool_records::CShootInfo ShootInfo;

  void SetTargetId(int Id) { TargetId = Id; }
  int GetTargetId() const { return TargetId; }

  // Empty ball list, open group.
  void ResetData();
};
