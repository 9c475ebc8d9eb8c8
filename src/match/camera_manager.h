// Fits the table to the screen: on screens up to 1.7786666 wide per unit of height the camera's
// half-height becomes 19.565332 / aspect, so the visible half-width stays 19.565332 table units
// (the table, its rails and the pocket tray); wider screens keep the configured half-height.
#pragma once

#include "host/camera.h"
#include "host/component.h"

namespace match {

class CameraManager final : public host::Component {
 public:
  static constexpr float kMaxFitAspect = 1.7786666f;
  static constexpr float kHalfWidth = 19.565332f;
  // Configured half-height for wide screens and the point the camera looks at (the middle of the
  // table's long centre line).
  static constexpr float kConfiguredHalfHeight = 11.0f;
  static constexpr float kCentreX = 0.0f;
  static constexpr float kCentreY = -1.47f;

  explicit CameraManager(host::Camera& camera) : camera_(&camera) {}
  void Awake() override { Fit(*camera_); }

  // Applies the fit to a camera; returns its half-height.
  static float Fit(host::Camera& camera);

 private:
  host::Camera* camera_;
};

}  // namespace match
