// Recording stand-ins for the table's outside links.
#pragma once
#include <string>
#include <vector>

#include "physics/ball.h"
#include "physics/pool_links.h"

// Each call becomes one string in order of arrival, such as "fall 9 2" for ball 9 in hole 2, so
// comparing the vector checks order and number at once. localTurn is the answer given to the table
// and may be changed by a test.
struct RecordingListener : IPoolListener {
  std::vector<std::string> events;
  bool localTurn = true;
  void OnBallFall(CBall& b, const CHole& h) override { events.push_back("fall " + std::to_string(b.Id) + " " + std::to_string(h.Id)); }
  void OnFirstTouchBall(CBall& b) override { events.push_back("first " + std::to_string(b.Id)); }
  // Any type other than Shoot is written as "finish init".
  void OnActionFinish(EActionType t) override { events.push_back(t == EActionType::Shoot ? "finish shoot" : "finish init"); }
  bool IsLocalPlayerTurn() const override { return localTurn; }
};

struct RecordingSound : IPoolSound {
  std::vector<std::pair<EPoolSound, double>> played;
  void PlayOneShot(EPoolSound c, double v) override { played.emplace_back(c, v); }
};

struct RecordingView : IPoolView {
  std::vector<std::string> calls;
  void ShowHand(const CVector3& p) override { calls.push_back("hand " + FormatDouble(p.x) + " " + FormatDouble(p.y) + " " + FormatDouble(p.z)); }
  void HideHand() override { calls.push_back("hide hand"); }
  void SetGuideVisible(bool v) override { calls.push_back(v ? "guide" : "no guide"); }
  // The kind of effect is not recorded; two calls that differ only in it leave the same string.
  void ShowTextFx(EPoolTextFx, const std::string& t, double x, double y) override {
    calls.push_back("fx " + t + " " + FormatDouble(x) + " " + FormatDouble(y));
  }
  // The text follows "debug" without a space, unlike the other entries.
  void AppendDebugText(const std::string& t) override { calls.push_back("debug" + t); }
  void SetTableImages(const std::string& a, const std::string& b) override { calls.push_back(a + " " + b); }
};

// Only SetActive changes what IsActive answers; the show and hide animations are logged and leave
// it alone.
struct RecordingForce : IForceLink {
  std::vector<std::string> calls;
  bool active = false;
  void Reset() override { calls.push_back("reset"); }
  bool IsActive() const override { return active; }
  void SetActive(bool a) override {
    active = a;
    calls.push_back(a ? "activate" : "deactivate");
  }
  void PlayShowAnimation() override { calls.push_back("show"); }
  void PlayHideAnimation() override { calls.push_back("hide"); }
  void ShowForce(bool t) override { calls.push_back(t ? "force tutorial" : "force play"); }
};

// The getters return fields a test sets beforehand, and leave no entry in calls.
struct RecordingCue : ICueLink {
  std::vector<std::string> calls;
  double minSpin = 0, maxSpin = 0, level = 0;
  void SetVisible(bool v) override { calls.push_back(v ? "visible" : "hidden"); }
  void Reset() override { calls.push_back("reset"); }
  double GetMinSpin() const override { return minSpin; }
  double GetMaxSpin() const override { return maxSpin; }
  double GetSpinLevel() const override { return level; }
};
