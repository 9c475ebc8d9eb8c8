// The protocol constants shared with the game server (wire/protocol.h), seen by the client under
// CCommon (beside the model's constants) and CPoolGameIds (re-exported by the online layer's CPoolGame).
#pragma once
#include "model/common.h"
#include "wire/protocol.h"

namespace CCommon {
using namespace rackmoor::wire;
}  // namespace CCommon

namespace CPoolGameIds {
using namespace rackmoor::wire::pool;
}  // namespace CPoolGameIds
