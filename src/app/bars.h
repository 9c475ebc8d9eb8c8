// The start-up loading bar and the level bar of the shop, profile and quest popups.
#pragma once
#include "host/component.h"
#include "host/object.h"

// Fill width 526 and height 59 at 100 %; the label shows the whole percent ("99%" for 99.9).
class BarLoadingController : public host::Component {
 public:
  static constexpr float kFullWidth = 526;
  static constexpr float kHeight = 59;

  host::Object* Icon8 = nullptr;        // the fill image, resized
  host::Object* TextPercent = nullptr;  // the label
  float Percent = 0;
  float Velocity = 100;  // percent per second
  float TargetPercent = 0;

  void Awake() override;
  // Shows a value at once.
  void SetPercent(float Value);
  // The bar moves towards the value every frame; a value below the current one changes nothing.
  void MovePercent(float Value) { TargetPercent = Value; }
  void Update(float frameTime) override;

  // Builds the bar (background, fill, label) under parent.
  static BarLoadingController& Create(host::Object& parent);
};

// Fill width Level / Total x 118 + 20 (20 empty, 138 full), height 26; the label "Level/Total".
class BarLevelController : public host::Component {
 public:
  host::Object* ImageLevel = nullptr;
  host::Object* TextLevel = nullptr;

  void Awake() override;
  void ShowLevel(int Level, float Total, bool ShowText);

  static BarLevelController& Create(host::Object& parent);
};
