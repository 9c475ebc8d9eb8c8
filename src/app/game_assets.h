// The game's pictures and clips for the host: the procedural art behind host::AssetSource.
#pragma once
#include <memory>

#include "host/assets.h"

namespace app {

std::shared_ptr<const host::AssetSource> MakeGameAssets();

}  // namespace app
