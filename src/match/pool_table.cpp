/*
 * Runs a CPool inside the host's loop and shows on screen what the pool reports. Awake connects
 * the pool to this view, the sounds and the random source, builds the picture objects and only
 * then starts the pool. From there the fixed step advances the physics and the frame update passes
 * on the host's clocks. Each ball has a BallView that the pool holds by plain pointer while the
 * table owns it; the hand, the text effects and the sounds are driven through the table itself.
 */
#include "match/pool_table.h"

#include <cmath>

#include "art/art.h"
#include "host/animation.h"
#include "host/audio.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/object.h"
#include "host/system.h"
#include "host/time.h"
#include "controls/match_link.h"
#include "match/pictures.h"
#include "match/player_options.h"
#include "model/global.h"
#include "physics/guide.h"
#include "physics/log.h"

namespace match {

namespace pic = pictures;

namespace {

// Size and pivot must change together with the resource, since each picture may cover a different
// box of the table. An object without a picture is left as it is.
void Place(host::Object& o, const std::string& resource, const pic::Placement& fallback) {
  const pic::Placement p = pic::WorldPlacement(resource, fallback);
  if (host::Picture* picture = o.GetPicture()) {
    picture->Resource = resource;
    picture->Size = p.Size;
    picture->Pivot = p.Pivot;
  }
}

host::Object& AddWorldPicture(host::Object& parent, const std::string& name, const std::string& resource,
                              host::Vec2 size, host::Vec2 pivot, float depth) {
  host::Object& o = parent.AddChild(name);
  host::Picture& p = o.AddPicture(resource);
  p.Size = size;
  p.Pivot = pivot;
  o.Position.z = depth;
  return o;
}

const char* FxName(EPoolTextFx fx) {
  switch (fx) {
    case EPoolTextFx::Miss: return "FxMiss";
    case EPoolTextFx::WinHole: return "FxWinHole";
    case EPoolTextFx::FlyingText: return "FxFlyingText";
  }
  return "Fx";
}

const char* FxAnimation(EPoolTextFx fx) {
  switch (fx) {
    case EPoolTextFx::Miss: return "Fx Miss";
    case EPoolTextFx::WinHole: return "Fx Win Hole";
    case EPoolTextFx::FlyingText: return "Fx Flying Text";
  }
  return "";
}

// Offsets of the four shadow labels around the text, table units.
constexpr float kShadowOffset = 0.06f;
constexpr float kShadowOffsets[4][2] = {
    {kShadowOffset, 0}, {-kShadowOffset, 0}, {0, kShadowOffset}, {0, -kShadowOffset}};

void PhysicsLogToHost(std::string_view line) { host::LogDebug(line); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ball pictures

BallView::BallView(host::Object& root, int id) : id_(id) {
  // The three pictures are siblings, not children of the body, so turning the body leaves shadow
  // and highlight upright, but each has to be moved on its own. Larger depth is further away: the
  // shadow at 0.5 lies behind the ball, the highlight at -1 in front.
  shadow_ = &AddWorldPicture(root, "Shadow" + std::to_string(id), pic::kShadow, {pic::kShadowSize, pic::kShadowSize},
                             {0.5f, 0.5f}, 0.5f);
  body_ = &AddWorldPicture(root, "Ball" + std::to_string(id), pic::Ball(id), {pic::kBallSize, pic::kBallSize},
                           {0.5f, 0.5f}, 0.0f);
  highlight_ = &AddWorldPicture(root, "Highlight" + std::to_string(id), pic::kHighlight,
                                {pic::kBallSize, pic::kBallSize}, {0.5f, 0.5f}, -1.0f);
}

// Hiding takes all three pictures away, but showing brings back only the body. Shadow and
// highlight return through their own setters, which refuse while the body is inactive, so activate
// the ball first.
void BallView::SetActive(bool active) {
  body_->SetActive(active);
  if (!active) {
    shadow_->SetActive(false);
    highlight_->SetActive(false);
  }
}

// Only x and y are copied to the shadow and highlight, which keep their own depths. A hidden one
// is not moved and so holds a stale place until it is positioned again.
void BallView::SetPosition(float x, float y, float z) {
  body_->Position = {x, y, z};
  // A ball just moved somewhere new: shadow and highlight follow at once, not a frame later.
  if (shadow_->ActiveSelf()) {
    shadow_->Position.x = x;
    shadow_->Position.y = y;
  }
  if (highlight_->ActiveSelf()) {
    highlight_->Position.x = x;
    highlight_->Position.y = y;
  }
}

// Both orientations go back together, so the next roll is measured from the unturned face that the
// plain ball picture shows.
void BallView::ResetRotation() {
  orientation_ = {};
  rendered_ = {};
  body_->Rotation = 0;
  if (host::Picture* p = body_->GetPicture()) p->Resource = pic::Ball(id_);
}

void BallView::Rotate(const CVector3& axis, double degrees) {
  const double len = axis.magnitude();
  // Written as a negated comparison so that a NaN length is rejected too; the division below needs
  // a positive, finite length.
  if (!(len > 0.0) || !std::isfinite(len) || !std::isfinite(degrees) || degrees == 0.0) return;
  // The table's axis is Cross(velocity, forward) with forward away from the viewer; the art turns
  // a ball by its velocity in a frame whose z points at the viewer.
  art::BallOrientation q{orientation_.W, orientation_.X, orientation_.Y, orientation_.Z};
  // With forward as +z, Cross(velocity, forward) is (vy, -vx, 0), so (-axis.y, axis.x) gives the
  // velocity's direction back. A ball rolling along +x has the axis (0, -1, 0) and passes (1, 0).
  art::RollBall(q, -axis.y / len, axis.x / len, degrees);
  orientation_ = {q.W, q.X, q.Y, q.Z};
  RenderRolled();
}

void BallView::RenderRolled() {
  // Nobody sees the faces of a headless table.
  host::Engine* engine = host::Engine::Current();
  if (!engine || engine->Headless()) return;
  // A new face picture once the ball has turned a few degrees since the last one.
  const Orientation& a = orientation_;
  const Orientation& b = rendered_;
  // The dot product of two unit quaternions is the cosine of half the angle between them, hence
  // the half step in the threshold: a step of 4 degrees would compare with cos 2° = 0.9994. The
  // absolute value is needed because q and -q are the same rotation.
  const double dot = std::fabs(a.W * b.W + a.X * b.X + a.Y * b.Y + a.Z * b.Z);
  if (dot > std::cos(kRenderStepDegrees * 0.5 * 0.017453292519943295)) return;
  art::Image img;
  const art::BallStyle style = ColorBlind() ? art::BallStyle::Patterned : art::BallStyle::Classic;
  // On failure the old face stays and rendered_ is not updated, so the next roll tries again.
  if (!art::MakeBallView(id_, {a.W, a.X, a.Y, a.Z}, kRollPixels, img, style)) return;
  // One name per ball, so successive faces reuse it instead of adding a new name for each step.
  const std::string name = "Balls/rolled_" + std::to_string(id_);
  host::RegisterPicture(name, img.Width, img.Height, std::move(img.Rgba));
  if (host::Picture* p = body_->GetPicture()) p->Resource = name;
  rendered_ = a;
}

void BallView::SetShadowShown(bool shown) { shadow_->SetActive(shown && body_->ActiveSelf()); }

void BallView::SetHighlightShown(bool shown) { highlight_->SetActive(shown && body_->ActiveSelf()); }

void BallView::SetShadowPosition(float x, float y, float z) { shadow_->Position = {x, y, z}; }

void BallView::SetHighlightPosition(float x, float y, float z) { highlight_->Position = {x, y, z}; }

// ---------------------------------------------------------------------------------------------
// The table

PoolTable::PoolTable(const TableLayout& layout, std::vector<std::uint8_t> replayAsset)
    : pool_(std::make_unique<CPool>(layout)), replayAsset_(std::move(replayAsset)) {}

PoolTable::~PoolTable() = default;

void PoolTable::Awake() {
  RegisterInstance(this);
  physics::SetLogSink(&PhysicsLogToHost);
  // FixedUpdate ignores its argument and ticks once per call, so the host's step has to equal the
  // pool's.
  if (host::Engine* e = host::Engine::Current()) e->SetFixedStep(CPool::FIXED_STEP);
  CPool& pool = *pool_;
  poolLink_.Register(&pool);
  pool.View = this;
  pool.SetSound(this);
  pool.RackRandom = [](int min, int max) { return host::RandomInt(min, max); };
  // The table starts in the scene's mode (a replay or the tutorial lay out their own balls).
  pool.PoolMode = CGlobal::PoolMode;
  // The bytes are moved out, so replayAsset_ must not be relied on after this.
  if (pool.PoolMode == EPoolMode::Replay) pool.DataAsset = std::move(replayAsset_);
  // Must come before Start, so that the ball views, hand and effects exist when the pool begins to
  // use them.
  Build();
  pool.Start();
}

void PoolTable::Build() {
  host::Object& root = GetObject();
  rear_ = &AddWorldPicture(root, "Rear", "", {}, {}, pic::kDepthRear);
  Place(*rear_, pic::Table(pic::kDefaultTable) + "_rear", pic::kTableRearPlacement);
  Place(AddWorldPicture(root, "Tray", "", {}, {}, pic::kDepthTray), pic::kTray, pic::kTrayPlacement);
  cloth_ = &AddWorldPicture(root, "Cloth", "", {}, {}, pic::kDepthTable);
  Place(*cloth_, pic::Table(pic::kDefaultTable), pic::kTablePlacement);

  host::Object& balls = root.AddChild("Balls");
  for (int i = 0; i < CPool::BALL_COUNT; ++i) {
    auto v = std::make_unique<BallView>(balls, i);
    const CBall& b = pool_->BallList[static_cast<std::size_t>(i)];
    // The pool gets a plain pointer; moving the unique_ptr into views_ below does not change the
    // view's address, so the pointer stays valid as long as views_ keeps it.
    pool_->SetBallView(i, v.get());
    v->SetShadowPosition(static_cast<float>(b.Position.x), static_cast<float>(b.Position.y), 0.5f);
    v->SetHighlightPosition(static_cast<float>(b.Position.x), static_cast<float>(b.Position.y), -1.0f);
    views_[static_cast<std::size_t>(i)] = std::move(v);
  }

  hand_ = &AddWorldPicture(root, "Hand", pic::kHand, {pic::kHandSize, pic::kHandSize}, {0.5f, 0.5f}, -2.0f);
  hand_->SetActive(false);
  // Ball in hand is said in words, and on the break the area the cue ball may go is marked: the
  // cue-ball control's break rectangle, from the head rail to the head string (x = -7.45).
  handText_ = &root.AddChild("HandText");
  handText_->Position = {0.0f, 4.6f, -2.5f};
  {
    host::Label& l = handText_->AddLabel("Ball in hand");
    l.FontSize = 0.9f;
    l.Tint = {1, 1, 1, 0.9f};
  }
  handText_->SetActive(false);
  handArea_ = &root.AddChild("HandArea");
  {
    // The rectangle the ball's edge may cover: the centres' rectangle grown by a radius, except
    // at the head string, where the centre stops.
    constexpr float x0 = -14.3f - 0.5f, x1 = -7.45f, y0 = -8.5f - 0.5f, y1 = 5.19f + 0.5f;
    // The rectangle runs from x -14.8 to -7.45 and y -9 to 5.69: 7.35 by 14.69 units, centred at
    // (-11.125, -1.655). Depth 0.9 puts it over the cloth but under the ball shadows.
    handArea_->Position = {(x0 + x1) / 2, (y0 + y1) / 2, 0.9f};
    host::Picture& p = handArea_->AddPicture("");
    p.Size = {x1 - x0, y1 - y0};
    p.Tint = {1, 1, 1, 0.08f};
    host::Object& line = handArea_->AddChild("HeadString");
    // Relative to the area's centre: half the width, 3.675, lands on x = -7.45.
    line.Position = {(x1 - x0) / 2, 0.0f, -0.01f};
    host::Picture& lp = line.AddPicture("");
    lp.Size = {0.06f, y1 - y0};
    lp.Tint = {1, 1, 1, 0.35f};
  }
  handArea_->SetActive(false);

  for (EPoolTextFx fx : {EPoolTextFx::Miss, EPoolTextFx::WinHole, EPoolTextFx::FlyingText}) {
    host::Object& o = root.AddChild(FxName(fx));
    o.Position.z = pic::kDepthTextFx;
    const float size = fx == EPoolTextFx::FlyingText ? 1.4f : 1.1f;
    for (int k = 0; k < 4; ++k) {
      host::Object& s = o.AddChild("Shadow" + std::to_string(k + 1));
      s.Position = {kShadowOffsets[k][0], kShadowOffsets[k][1], 0.01f};
      host::Label& l = s.AddLabel();
      l.FontSize = size;
      l.Tint = {0.05f, 0.05f, 0.08f, 1};
    }
    host::Object& text = o.AddChild("Text");
    host::Label& l = text.AddLabel();
    l.FontSize = size;
    l.Tint = fx == EPoolTextFx::Miss ? host::Color{1, 0.45f, 0.35f, 1} : host::Color{1, 0.92f, 0.45f, 1};
    // The name must match a clip registered by RegisterTextFxAnimations.
    o.AutoPlayAnimation = FxAnimation(fx);
    o.SetActive(false);
    fx_[static_cast<std::size_t>(fx)] = &o;
  }
}

void PoolTable::FixedUpdate(float) { pool_->Tick(); }

void PoolTable::Update(float frameTime) {
  const float now = host::Time::Now(), fixed = host::Time::FixedTime();
  pool_->UpdateFrame(now, fixed, frameTime);
}

void PoolTable::OnDestroy() {
  poolLink_.Reset();
}

void PoolTable::ShowHand(const CVector3& position) {
  if (!hand_) return;
  hand_->Position = {static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z)};
  hand_->SetActive(true);
  if (handText_) handText_->SetActive(true);
  // Only the break limits where the ball may go, so the marked area is decided anew on each call.
  if (handArea_) handArea_->SetActive(Pool().IsFirstShoot);
}

void PoolTable::HideHand() {
  if (hand_) hand_->SetActive(false);
  if (handText_) handText_->SetActive(false);
  if (handArea_) handArea_->SetActive(false);
}

void PoolTable::SetGuideVisible(bool visible) {
  if (!Guide) return;
  if (visible) Guide->Show();
  else Guide->Hide();
}

void PoolTable::ShowTextFx(EPoolTextFx fx, const std::string& text, double x, double y) {
  host::Object* o = TextFx(fx);
  if (!o || !std::isfinite(x) || !std::isfinite(y)) return;
  // Switching the object off and on again restarts an effect that is still showing from an earlier
  // call.
  o->SetActive(false);
  o->Position.x = static_cast<float>(x);
  o->Position.y = static_cast<float>(y);
  // The four shadows and the text are all children and must carry the same string.
  for (std::size_t i = 0; i < o->ChildCount(); ++i)
    if (host::Label* l = o->Child(i).GetLabel()) l->Text = text;
  o->SetActive(true);
}

// Nothing reads the shot's debug text; a release build shows none.
void PoolTable::AppendDebugText(const std::string&) {}

void PoolTable::SetTableImages(const std::string& table, const std::string& rear) {
  if (cloth_) Place(*cloth_, table, pic::kTablePlacement);
  if (rear_) Place(*rear_, rear, pic::kTableRearPlacement);
}

void PoolTable::PlayOneShot(EPoolSound clip, double volume) {
  // The initial value also covers a clip the switch does not list.
  ESfx sfx = ESfx::SfxBall;
  switch (clip) {
    case EPoolSound::Ball: sfx = ESfx::SfxBall; break;
    case EPoolSound::Cushion: sfx = ESfx::SfxCushion; break;
    case EPoolSound::Pocket: sfx = ESfx::SfxPocket; break;
    case EPoolSound::Rack: sfx = ESfx::SfxRack; break;
  }
  // Very soft contacts (a ball resting against another) are not worth a clip each step.
  if (!(volume > 0.02)) return;
  controls::PlaySfx(sfx, volume);
}

void RegisterTextFxAnimations() {
  auto make = [](float length, float rise) {
    host::AnimationClip c;
    c.Length = length;
    // For a length of 1.4 the text fades in by 0.15, holds until 1.05 and is gone at 1.4. The keys
    // stay in order only for lengths above 0.5.
    c.Tracks.push_back({"", host::AnimProperty::Alpha, {{0, 0}, {0.15f, 1}, {length - 0.35f, 1}, {length, 0}}});
    c.Tracks.push_back({"", host::AnimProperty::ScaleX, {{0, 0.4f}, {0.2f, 1.15f}, {0.3f, 1}}});
    c.Tracks.push_back({"", host::AnimProperty::ScaleY, {{0, 0.4f}, {0.2f, 1.15f}, {0.3f, 1}}});
    if (rise != 0) c.Tracks.push_back({"Text", host::AnimProperty::PositionY, {{0, 0}, {length, rise}}});
    // Ends the effect by deactivating its object, the state ShowTextFx starts from.
    c.Events.push_back({length, [](host::Object& o) { o.SetActive(false); }});
    return c;
  };
  host::RegisterAnimation("Fx Miss", make(1.4f, 0.0f));
  host::RegisterAnimation("Fx Win Hole", make(1.4f, 0.0f));
  host::RegisterAnimation("Fx Flying Text", make(2.2f, 0.0f));
}

}  // namespace match
