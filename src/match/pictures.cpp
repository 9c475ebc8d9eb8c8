#include "match/pictures.h"

#if defined(RACKMOOR_HAVE_ART)
#include "art/art.h"
#endif

namespace match::pictures {

Placement WorldPlacement(const std::string& resource, const Placement& fallback) {
#if defined(RACKMOOR_HAVE_ART)
  art::PictureInfo info;
  if (art::DescribePicture(resource, info) && info.PixelsPerUnit > 0 && info.Width > 0 && info.Height > 0) {
    const float w = static_cast<float>(info.Width), h = static_cast<float>(info.Height);
    // The art's pivot is in pixels from the top-left corner; ours is a fraction from the lower left.
    return {{w / info.PixelsPerUnit, h / info.PixelsPerUnit}, {info.PivotX / w, 1.0f - info.PivotY / h}};
  }
#endif
  (void)resource;
  return fallback;
}

}  // namespace match::pictures
