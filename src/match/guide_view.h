// The aiming guide in the scene: owns the guide's geometry (CGuide), runs it every fixed step after
// the table, and draws its placements with the guide pictures.
#pragma once

#include <array>

#include "host/component.h"
#include "physics/guide.h"

namespace host {
class Object;
}

namespace match {

class GuideView final : public host::Component, public IGuideView {
 public:
  GuideView();
  CGuide& Guide() { return guide_; }

  void Awake() override;
  void FixedUpdate(float fixedStep) override;
  void OnGuideChanged(const CGuide& guide) override;

  host::Object* Ghost() const { return ghost_; }
  host::Object* Aim1() const { return aim1_; }
  host::Object* Aim2() const { return aim2_; }
  host::Object* Aim3(int i) const { return aim3_[static_cast<std::size_t>(i)]; }
  host::Object* Aim4() const { return aim4_; }

 private:
  CGuide guide_;
  core::Registration<CGuide> guideLink_;  // CGuide::Instance while this view is alive
  host::Object* ghost_ = nullptr;
  host::Object* aim1_ = nullptr;
  host::Object* aim2_ = nullptr;
  std::array<host::Object*, 8> aim3_{};
  host::Object* aim4_ = nullptr;
};

}  // namespace match
