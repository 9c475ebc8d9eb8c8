/*
 * Centres the camera and derives its half-height from the screen's aspect, keeping the configured
 * value when the screen size is unusable or too wide.
 */
#include "match/camera_manager.h"

#include <cmath>

namespace match {

float CameraManager::Fit(host::Camera& camera) {
  camera.Center = {kCentreX, kCentreY};
  camera.HalfHeight = kConfiguredHalfHeight;
  if (!(camera.Screen.x > 0.0f) || !(camera.Screen.y > 0.0f)) return camera.HalfHeight;
  const float aspect = camera.Screen.x / camera.Screen.y;
  if (std::isfinite(aspect) && aspect <= kMaxFitAspect) camera.HalfHeight = kHalfWidth / aspect;
  return camera.HalfHeight;
}

}  // namespace match
