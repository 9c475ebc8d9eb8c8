// The shared text conversions (wire/) under the client's CCommon names.
#pragma once
#include "wire/text_codec.h"

namespace CCommon {
using rackmoor::wire::CountCharacters;
using rackmoor::wire::DecodeUtf8Lossy;
using rackmoor::wire::EncodeAscii;
}  // namespace CCommon
