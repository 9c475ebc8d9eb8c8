/*
 * Draws two progress bars by resizing a fill picture and rewriting a label. In both classes Create
 * builds the child objects before adding the controller, so that Awake can find them by name. The
 * loading bar moves over time, as Update raises Percent towards TargetPercent through SetPercent,
 * while the level bar changes only when ShowLevel is called. Missing children, pictures or labels
 * are skipped.
 */
#include "app/bars.h"

#include <cmath>
#include <string>

#include "host/log.h"

void BarLoadingController::Awake() {
  // A pointer set beforehand is kept; only a null one is looked up.
  if (!Icon8) Icon8 = GetObject().Find("Icon8");
  if (!TextPercent) TextPercent = GetObject().Find("TextPercent");
}

void BarLoadingController::SetPercent(float Value) {
  Percent = Value;
  if (TextPercent && TextPercent->GetLabel()) {
    // Truncates rather than rounds. A non-finite value becomes 0 because converting it to an
    // integer would be undefined.
    const double whole = std::isfinite(Value) ? std::trunc(static_cast<double>(Value)) : 0.0;
    TextPercent->GetLabel()->Text = std::to_string(static_cast<long long>(whole)) + "%";
  }
  if (Icon8 && Icon8->GetPicture()) Icon8->GetPicture()->Size = {Value * kFullWidth / 100, kHeight};
}

void BarLoadingController::Update(float frameTime) {
  // min stops the step at the target: from 99 with a target of 100, a 0.05 s frame at velocity 100
  // would reach 104 but shows 100.
  if (TargetPercent > Percent) SetPercent(std::min(Percent + frameTime * Velocity, TargetPercent));
}

BarLoadingController& BarLoadingController::Create(host::Object& parent) {
  host::Object& bar = parent.AddChild("BarLoading");
  bar.Position = {0, -250, 0};
  auto& back = bar.AddChild("Back").AddPicture("UI/bar_back");
  back.Size = {kFullWidth + 8, kHeight + 8};
  host::Object& fill = bar.AddChild("Icon8");
  // Half the full width to the left; together with the pivot below, only the right edge moves as
  // the fill widens.
  fill.Position = {-kFullWidth / 2, 0, 0};
  auto& pic = fill.AddPicture("UI/bar_fill");
  pic.Pivot = {0, 0.5f};  // grows from the left
  pic.Size = {0, kHeight};
  bar.AddChild("TextPercent").AddLabel("0%").FontSize = 28;
  return bar.AddComponent<BarLoadingController>();
}

void BarLevelController::Awake() {
  if (!ImageLevel) ImageLevel = GetObject().Find("ImageLevel");
  if (!TextLevel) TextLevel = GetObject().Find("TextLevel");
}

void BarLevelController::ShowLevel(int Level, float Total, bool ShowText) {
  if (TextLevel && TextLevel->GetLabel()) {
    host::Label& l = *TextLevel->GetLabel();
    l.Visible = ShowText;
    const double whole = std::isfinite(Total) ? std::trunc(static_cast<double>(Total)) : 0.0;
    if (ShowText) l.Text = std::to_string(Level) + "/" + std::to_string(static_cast<long long>(whole));
  }
  // A total of zero (or a broken one) shows an empty bar instead of an infinite width.
  const float ratio = (Total > 0 && std::isfinite(Total)) ? static_cast<float>(Level) / Total : 0.0f;
  // Level 3 of 4 gives 0.75 x 118 + 20 = 108.5.
  if (ImageLevel && ImageLevel->GetPicture()) ImageLevel->GetPicture()->Size = {ratio * 118 + 20, 26};
}

BarLevelController& BarLevelController::Create(host::Object& parent) {
  host::Object& bar = parent.AddChild("BarLevel");
  bar.AddChild("Back").AddPicture("UI/bar_back").Size = {140, 28};
  host::Object& fill = bar.AddChild("ImageLevel");
  fill.Position = {-69, 0, 0};
  auto& pic = fill.AddPicture("UI/bar_fill");
  pic.Pivot = {0, 0.5f};
  // The width ShowLevel gives for a ratio of 0, so the bar starts out empty.
  pic.Size = {20, 26};
  bar.AddChild("TextLevel").AddLabel().FontSize = 20;
  return bar.AddComponent<BarLevelController>();
}
