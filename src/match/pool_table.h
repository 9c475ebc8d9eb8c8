// The table of the "Game" scene: a host component that owns the table simulation (CPool) built
// from the table layout, runs its tick every fixed step, draws the balls every frame, and is the
// table's view (ball-in-hand cursor, guide switch, text effects, cloth pictures) and sound.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "physics/ball.h"
#include "physics/pool.h"
#include "physics/pool_links.h"
#include "physics/table_layout.h"

namespace host {
class Object;
}
class CGuide;

namespace match {

// One ball's pictures: the body, its shadow and its highlight, all under the table's ball root.
class BallView final : public IBallView {
 public:
  BallView(host::Object& root, int id);

  void SetActive(bool active) override;
  void SetPosition(float x, float y, float z) override;
  void ResetRotation() override;
  void Rotate(const CVector3& axis, double degrees) override;
  bool HasShadow() const override { return shadow_ != nullptr; }
  bool HasHighlight() const override { return highlight_ != nullptr; }
  void SetShadowShown(bool shown) override;
  void SetHighlightShown(bool shown) override;
  void SetShadowPosition(float x, float y, float z) override;
  void SetHighlightPosition(float x, float y, float z) override;

  host::Object& Body() const { return *body_; }
  host::Object& Shadow() const { return *shadow_; }
  host::Object& Highlight() const { return *highlight_; }
  // The ball's turn from its rest orientation (unit quaternion w, x, y, z), built up by rolling.
  // Without the art, or on a headless table, the face keeps its rest picture; the turn is still
  // tracked.
  struct Orientation {
    double W = 1, X = 0, Y = 0, Z = 0;
  };
  const Orientation& GetOrientation() const { return orientation_; }
  int Id() const { return id_; }

 private:
  static constexpr double kRenderStepDegrees = 4.0;
  static constexpr int kRollPixels = 32;
  void RenderRolled();
  int id_;
  host::Object* body_;
  host::Object* shadow_;
  host::Object* highlight_;
  Orientation orientation_;
  Orientation rendered_;  // the orientation of the face picture drawn now
};

class PoolTable final : public host::Component,
                        public host::HasInstance<PoolTable>,
                        public IPoolView,
                        public IPoolSound {
 public:
  // replayAsset: the recorded shot a Replay-mode table starts with (empty: none).
  explicit PoolTable(const TableLayout& layout, std::vector<std::uint8_t> replayAsset = {});
  ~PoolTable() override;

  CPool& Pool() { return *pool_; }
  const CPool& Pool() const { return *pool_; }
  CGuide* Guide = nullptr;  // the aiming guide, switched by the table

  void Awake() override;
  void FixedUpdate(float fixedStep) override;
  void Update(float frameTime) override;
  void OnDestroy() override;

  // IPoolView
  void ShowHand(const CVector3& position) override;
  void HideHand() override;
  void SetGuideVisible(bool visible) override;
  void ShowTextFx(EPoolTextFx fx, const std::string& text, double x, double y) override;
  void AppendDebugText(const std::string& text) override;
  void SetTableImages(const std::string& table, const std::string& rear) override;
  // IPoolSound
  void PlayOneShot(EPoolSound clip, double volume) override;

  host::Object* Hand() const { return hand_; }
  host::Object* TextFx(EPoolTextFx fx) const { return fx_[static_cast<std::size_t>(fx)]; }
  host::Object* Cloth() const { return cloth_; }
  host::Object* Rear() const { return rear_; }
  BallView& Ball(int id) { return *views_[static_cast<std::size_t>(id)]; }

 private:
  void Build();
  std::unique_ptr<CPool> pool_;
  std::vector<std::uint8_t> replayAsset_;
  core::Registration<CPool> poolLink_;  // CPool::Instance while this table is alive
  std::array<std::unique_ptr<BallView>, CPool::BALL_COUNT> views_;
  host::Object* hand_ = nullptr;
  host::Object* handText_ = nullptr;  // "Ball in hand" while the cue ball may be placed
  host::Object* handArea_ = nullptr;  // the break's placing area, behind the head string
  host::Object* cloth_ = nullptr;
  host::Object* rear_ = nullptr;
  std::array<host::Object*, 3> fx_{};
};

// The three text effects' animation clips ("Fx Miss", "Fx Win Hole", "Fx Flying Text"); each ends
// by switching its effect off.
void RegisterTextFxAnimations();

}  // namespace match
