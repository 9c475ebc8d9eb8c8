/*
 * Advances animations in two ways: UiTween is a component that steps itself in Update, while
 * MoveOnPath, MoveTo and TweenValue queue entries through AddTween for RunTweens to step. Both
 * turn elapsed time into a fraction from 0 to 1, shape it with ApplyEase and pass the result to a
 * setter. Queued entries hold a weak lifetime token, so they end without a callback once it
 * expires.
 */
#include "host/tween.h"

#include <algorithm>
#include <cmath>

#include "host/engine_impl.h"
#include "host/log.h"
#include "host/object.h"

namespace host {

float ApplyEase(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float s = 1.70158f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { float u = 1 - t; return 1 - u * u * u; }
    case Ease::InOutCubic: {
      // The two halves meet at t = 0.5, where both formulas give 0.5.
      if (t < 0.5f) return 4 * t * t * t;
      float u = 2 - 2 * t;
      return 1 - u * u * u / 2;
    }
    case Ease::InBack: return t * t * ((s + 1) * t - s);
    case Ease::OutBack: { float u = t - 1; return 1 + u * u * ((s + 1) * u + s); }
    case Ease::InOutSine: return 0.5f * (1 - std::cos(3.14159265f * t));
  }
  return t;
}

Ease EaseByName(std::string_view name) {
  struct Entry { std::string_view n; Ease e; };
  static const Entry table[] = {
      {"linear", Ease::Linear},         {"easeInQuad", Ease::InQuad},
      {"easeOutQuad", Ease::OutQuad},   {"easeInOutQuad", Ease::InOutQuad},
      {"easeInCubic", Ease::InCubic},   {"easeOutCubic", Ease::OutCubic},
      {"easeInOutCubic", Ease::InOutCubic}, {"easeInBack", Ease::InBack},
      {"easeOutBack", Ease::OutBack},   {"easeInOutSine", Ease::InOutSine}};
  for (auto& e : table)
    if (e.n == name) return e.e;
  return Ease::Linear;
}

// ---------------------------------------------------------------------------------------------
// UiTween

void UiTween::Play() {
  // An open starts from closed and a close from open, unless a play is under way: then it
  // turns round from where it is.
  from_ = playing_ ? std::clamp(k_, 0.0f, 1.0f) : (State == 0 ? 0.0f : 1.0f);
  // A play that turns round still takes the full Duration: reopening at k = 0.4 runs from 0.4 to
  // 1. The clamp on the starting value removes any overshoot left by a Back curve.
  to_ = State == 0 ? 1.0f : 0.0f;
  t_ = 0;
  playing_ = true;
  k_ = from_;
  Apply(k_);
}

void UiTween::Snap() {
  playing_ = false;
  t_ = 1;
  from_ = to_ = k_ = State == 0 ? 1.0f : 0.0f;
  Apply(k_);
  if (State != 0 && DeactivateWhenClosed) GetObject().SetActive(false);
}

void UiTween::Update(float frameTime) {
  if (!playing_) return;
  // A Duration of zero or less finishes in this update. Otherwise a 0.05 s frame with Duration
  // 0.25 adds 0.2.
  t_ = Duration > 0 ? t_ + frameTime / Duration : 1.0f;
  if (t_ >= 1) t_ = 1;
  // The curve follows the direction of the running play, not State, which SetState may have
  // changed since Play.
  k_ = from_ + (to_ - from_) * ApplyEase(to_ > from_ ? OpenEase : CloseEase, t_);
  Apply(k_);
  if (t_ >= 1) {
    playing_ = false;
    k_ = to_;
    int reached = State;
    if (reached != 0 && DeactivateWhenClosed) GetObject().SetActive(false);
    if (OnFinished) {
      // Called through a copy, because the callback may assign a new OnFinished and so destroy the
      // function being run.
      auto fn = OnFinished;
      fn(reached);
    }
  }
}

void UiTween::Apply(float k) {
  Object& o = GetObject();
  if (AnimateScale)
    o.Scale = {ClosedScale.x + (OpenScale.x - ClosedScale.x) * k,
               ClosedScale.y + (OpenScale.y - ClosedScale.y) * k};
  // Scale keeps the overshoot while alpha is clamped. With the default values, k = 1.088 gives a
  // scale of about 1.035 but an alpha of 1.
  if (AnimateAlpha)
    o.Alpha = std::clamp(ClosedAlpha + (OpenAlpha - ClosedAlpha) * k, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Paths and movement

void RegisterPath(std::string name, std::vector<Vec3> points) {
  if (Engine* e = Engine::Current()) e->Internal().paths[std::move(name)] = std::move(points);
}

// The result points into the engine's own table, so registering the same name again changes what
// it refers to. MoveOnPath therefore copies the points.
const std::vector<Vec3>* FindPath(std::string_view name) {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  auto& paths = e->Internal().paths;
  auto it = paths.find(name);
  return it == paths.end() ? nullptr : &it->second;
}

namespace {

void AddTween(std::weak_ptr<void> life, float duration, Ease ease, std::function<void(float)> apply,
              std::function<void()> done) {
  Engine* e = Engine::Current();
  if (!e) return;
  Engine::Impl::Tween t;
  t.life = std::move(life);
  // Negative durations must not be stored, since RunTweens uses -1 to mark entries for removal. A
  // duration of 0 completes on the next pass.
  t.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
  t.ease = ease;
  t.apply = std::move(apply);
  t.done = std::move(done);
  e->Internal().tweens.push_back(std::move(t));
}

Vec3 Lerp(Vec3 a, Vec3 b, float k) {
  return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
}

}  // namespace

void MoveOnPath(Object& object, std::string_view path, float duration, Ease ease,
                std::function<void()> onComplete) {
  const auto* pts = FindPath(path);
  if (!pts || pts->empty()) {
    Log("Tween: no path named " + std::string(path));
    std::weak_ptr<void> life = object.Lifetime();
    // Queued with an empty step so that onComplete runs from RunTweens, as for a real move, and
    // not inside this call.
    AddTween(life, 0, ease, [](float) {}, std::move(onComplete));
    return;
  }
  // Arc-length table so the object moves at an even pace along uneven segments.
  std::vector<Vec3> p = *pts;
  // len[i] is the distance in x and y from the first point to point i. For (0,0), (3,4), (3,14) it
  // holds 0, 5, 15; k = 0.5 gives d = 7.5, which is a quarter of the way along the second segment,
  // at (3, 6.5).
  std::vector<float> len{0};
  for (std::size_t i = 1; i < p.size(); ++i) {
    float dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
    len.push_back(len.back() + std::sqrt(dx * dx + dy * dy));
  }
  Object* obj = &object;
  AddTween(object.Lifetime(), duration, ease,
           [obj, p, len](float k) {
             // A single point has no segment to index, and a path of zero length has no distance
             // to share out.
             if (p.size() == 1 || len.back() <= 0) {
               obj->SetWorldPosition(p.back());
               return;
             }
             float d = std::clamp(k, 0.0f, 1.0f) * len.back();
             std::size_t i = 1;
             while (i + 1 < p.size() && len[i] < d) ++i;
             float seg = len[i] - len[i - 1];
             float f = seg > 0 ? (d - len[i - 1]) / seg : 1;
             obj->SetWorldPosition(Lerp(p[i - 1], p[i], f));
           },
           std::move(onComplete));
}

void MoveTo(Object& object, Vec3 target, float duration, Ease ease, std::function<void()> onComplete) {
  Object* obj = &object;
  // The start is read once, here, so position changes made by other code during the move are
  // overwritten.
  Vec3 from = object.WorldPosition();
  AddTween(object.Lifetime(), duration, ease,
           [obj, from, target](float k) { obj->SetWorldPosition(Lerp(from, target, k)); },
           std::move(onComplete));
}

void TweenValue(Component* owner, float from, float to, float duration, Ease ease,
                std::function<void(float)> onValue, std::function<void()> onComplete) {
  std::weak_ptr<void> life;
  std::shared_ptr<char> forever;
  if (owner) {
    life = owner->Lifetime();
  } else {
    // Without an owner, the step function holds the token that its own entry watches, so the entry
    // stays alive until it completes.
    forever = std::make_shared<char>();
    life = forever;
  }
  AddTween(life, duration, ease,
           [forever, from, to, onValue = std::move(onValue)](float k) {
             if (onValue) onValue(from + (to - from) * k);
           },
           std::move(onComplete));
}

int RunningTweens() {
  Engine* e = Engine::Current();
  return e ? static_cast<int>(e->Internal().tweens.size()) : 0;
}

void Engine::Impl::RunTweens(float dt) {
  // Entries added by a step function lie beyond n and first advance in the next pass.
  std::size_t n = tweens.size();
  std::vector<std::function<void()>> finished;
  for (std::size_t i = 0; i < n; ++i) {
    Tween& t = tweens[i];
    if (t.life.expired()) {
      t.duration = -1;  // dropped silently
      continue;
    }
    t.t = t.duration > 0 ? std::min(1.0f, t.t + dt / t.duration) : 1.0f;
    // The step function may start another tween and reallocate the vector. It is therefore called
    // through a copy, and the entry is looked up again by index afterwards.
    auto apply = t.apply;
    float k = ApplyEase(t.ease, t.t);
    if (apply) apply(k);
    if (tweens[i].t >= 1) {
      tweens[i].duration = -1;
      // The lifetime is tested again because the step just run may have destroyed the owner.
      if (tweens[i].done && !tweens[i].life.expired()) finished.push_back(tweens[i].done);
    }
  }
  tweens.erase(std::remove_if(tweens.begin(), tweens.end(), [](const Tween& t) { return t.duration < 0; }),
               tweens.end());
  // Run after the erase, so callbacks can add tweens without disturbing the loop, and
  // RunningTweens no longer counts the finished ones.
  for (auto& fn : finished) fn();
}

}  // namespace host
