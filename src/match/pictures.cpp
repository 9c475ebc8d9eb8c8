#include "match/pictures.h"

#include "art/art.h"
#include "match/player_options.h"

namespace match::pictures {

std::string Ball(int id) { return (ColorBlind() ? "Balls/ball_cb_" : "Balls/ball_") + std::to_string(id); }

Placement WorldPlacement(const std::string& resource, const Placement& fallback) {
  art::PictureInfo info;
  if (art::DescribePicture(resource, info) && info.PixelsPerUnit > 0 && info.Width > 0 && info.Height > 0) {
    const float w = static_cast<float>(info.Width), h = static_cast<float>(info.Height);
    // The art's pivot is in pixels from the top-left corner; ours is a fraction from the lower left.
    return {{w / info.PixelsPerUnit, h / info.PixelsPerUnit}, {info.PivotX / w, 1.0f - info.PivotY / h}};
  }
  return fallback;
}

}  // namespace match::pictures
