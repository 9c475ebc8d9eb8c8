// The shared little-endian conversions (wire/) under the client's CCommon names.
#pragma once
#include "wire/bytes.h"

namespace CCommon {
using rackmoor::wire::BytesToDouble;
using rackmoor::wire::BytesToInt;
using rackmoor::wire::DoubleToBytes;
using rackmoor::wire::IntToBytes;
using rackmoor::wire::LoadDouble;
using rackmoor::wire::LoadInt;
using rackmoor::wire::StoreDouble;
using rackmoor::wire::StoreInt;
}  // namespace CCommon
