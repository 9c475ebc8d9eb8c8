// The engine: construction, the component registry, and the frame loop. Scenes live in
// scene.cpp, input dispatch in input_dispatch.cpp, timers and routines in timers.cpp,
// tweens and animations in tween.cpp and animation.cpp.
#include "host/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "host/component.h"
#include "host/engine_impl.h"
#include "host/headless.h"
#include "host/log.h"
#include "host/time.h"

namespace host {

namespace {
Engine* g_current = nullptr;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Engine

Engine::Engine(EngineConfig config, std::unique_ptr<Backend> backend)
    : config_(config), backend_(std::move(backend)), assets_(std::make_shared<NoAssets>()),
      impl_(std::make_unique<Impl>()) {
  if (!backend_) backend_ = std::make_unique<HeadlessBackend>();
  if (!(config_.FixedStep > 0) || !std::isfinite(config_.FixedStep)) config_.FixedStep = 1.0f / 120;
  if (config_.MaxFixedStepsPerFrame < 1) config_.MaxFixedStepsPerFrame = 1;
  if (!(config_.MaxFrameTime > 0)) config_.MaxFrameTime = 0.1f;
  impl_->self = this;
  if (g_current) Log("Engine: a second engine replaces the current one");
  g_current = this;
  persistentWorld_.reset(new Object(this, "World", nullptr, Layer::World));
  persistentCanvas_.reset(new Object(this, "Canvas", nullptr, Layer::Canvas));
  backend_->Attach(*this);
}

Engine::~Engine() {
  // Routines first: their frames may hold pointers into objects.
  for (auto& r : impl_->routines)
    if (r.h) r.h.destroy();
  impl_->routines.clear();
  if (scene_) {
    TearDown(scene_->World());
    TearDown(scene_->Canvas());
    scene_.reset();
  }
  TearDown(*persistentWorld_);
  TearDown(*persistentCanvas_);
  persistentWorld_.reset();
  persistentCanvas_.reset();
  if (g_current == this) g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

void Engine::SetFixedStep(float seconds) {
  if (seconds > 0 && std::isfinite(seconds)) config_.FixedStep = seconds;
}

void Engine::SetAssets(std::shared_ptr<const AssetSource> source) {
  assets_ = source ? std::move(source) : std::make_shared<NoAssets>();
}

HeadlessBackend* Engine::Headless() { return dynamic_cast<HeadlessBackend*>(backend_.get()); }

void Engine::Register(Component& c) {
  c.serial_ = impl_->nextSerial++;
  impl_->comps.push_back(&c);
  impl_->listsDirty = true;
}

void Engine::Unregister(Component& c) {
  for (auto* list : {&impl_->comps, &impl_->unstarted, &impl_->fixedComps, &impl_->updateComps})
    for (auto& p : *list)
      if (p == &c) p = nullptr;
}

void Engine::PostToMainThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(impl_->postMutex);
  impl_->posted.push_back(std::move(fn));
}

// ---------------------------------------------------------------------------------------------
// The frame, phase by phase (docs/architecture.md, "Main loop")

void Engine::Frame(float frameTime) {
  Impl& m = *impl_;
  const float dt = std::isfinite(frameTime) ? std::clamp(frameTime, 0.0f, config_.MaxFrameTime) : 0.0f;
  ++m.frameCount;

  // 1. Work posted from other threads; Start() for components added since the last frame.
  m.RunPosted();
  m.RunStarts();
  // 2. Fixed steps, as many as the accumulated time holds, bounded.
  m.RunFixedSteps(dt);
  // 3. Timers and routines that are due.
  m.RunTimersAndRoutines();
  // 4. Update(frameTime) of every component, then animations, then tweens.
  m.RunStarts();
  m.RunUpdates(dt);
  m.RunAnimations(dt);
  m.RunTweens(dt);
  // 5. Pointer, key and text events.
  m.DispatchInput();
  // 6. Destroyed objects go; then a pending scene switch or a slice of an asynchronous load.
  m.RemoveDestroyed();
  m.AdvanceSceneLoads();
  m.CompactComponents();
  // 7. The back end draws: Run() and Advance() call it after each frame.
}

void Engine::Advance(float seconds, float frame) {
  if (!(frame > 0) || !std::isfinite(seconds)) return;
  double left = seconds;
  while (left > 1e-6) {
    float f = static_cast<float>(std::min<double>(frame, left));
    if (!backend_->PollEvents(*this)) quit_ = true;
    Frame(f);
    backend_->Render(*this);
    backend_->FrameDone(*this);
    left -= f;
  }
}

int Engine::Run() {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  while (!quit_) {
    if (!backend_->PollEvents(*this)) break;
    float forced = backend_->ForcedFrameTime();
    float dt;
    auto now = clock::now();
    if (forced > 0) {
      dt = forced;
    } else {
      dt = std::chrono::duration<float>(now - last).count();
    }
    last = now;
    Frame(dt);
    backend_->Render(*this);
    if (!backend_->FrameDone(*this)) break;
    if (forced <= 0) {
      // Back ends without vsync (headless) pace themselves to the configured frame rate.
      auto spent = std::chrono::duration<float>(clock::now() - now).count();
      float left = config_.RealTimeFrame - spent;
      if (left > 0) std::this_thread::sleep_for(std::chrono::duration<float>(left));
    }
  }
  return exitCode_;
}

void Engine::Quit(int exitCode) {
  quit_ = true;
  exitCode_ = exitCode;
}

void QuitApplication(int exitCode) {
  if (g_current) g_current->Quit(exitCode);
}

// ---------------------------------------------------------------------------------------------
// Phases

void Engine::Impl::RunPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(postMutex);
    work.swap(posted);
  }
  for (auto& fn : work) fn();
}

void Engine::Impl::RunFixedSteps(float dt) {
  const double step = self->config_.FixedStep;
  accumulator += dt;
  int steps = 0;
  while (accumulator + 1e-9 >= step && steps < self->config_.MaxFixedStepsPerFrame) {
    accumulator -= step;
    if (accumulator < 0) accumulator = 0;
    fixedClock += step;
    FixedStep(self->config_.FixedStep);
    ++steps;
  }
  if (accumulator >= step) accumulator = std::fmod(accumulator, step);  // dropped catch-up
  // The frame clock moves only now: inside the steps Time::Now() is the fixed clock.
  clock += dt;
  frameTime = dt;
}

void Engine::Impl::SortComponents() {
  // Nothing added and no order changed since the last sort: still sorted (a removed component
  // leaves a null that the loops skip until CompactComponents).
  if (sortedSerial == nextSerial && sortedOrderChanges == Component::OrderChanges()) return;
  sortedSerial = nextSerial;
  sortedOrderChanges = Component::OrderChanges();
  listsDirty = true;
  auto less = [](Component* a, Component* b) {
    if (!a || !b) return a != nullptr && b == nullptr;
    if (a->ExecutionOrder() != b->ExecutionOrder()) return a->ExecutionOrder() < b->ExecutionOrder();
    return a->serial_ < b->serial_;
  };
  if (!std::is_sorted(comps.begin(), comps.end(), less))
    std::stable_sort(comps.begin(), comps.end(), less);
}

void Engine::Impl::RefreshLists() {
  if (!listsDirty) return;
  listsDirty = false;
  unstarted.clear();
  fixedComps.clear();
  updateComps.clear();
  for (Component* c : comps) {
    if (!c) continue;
    if (!c->started_) {
      unstarted.push_back(c);
      continue;
    }
    if (!c->noFixedUpdate_) fixedComps.push_back(c);
    if (!c->noUpdate_) updateComps.push_back(c);
  }
}

void Engine::Impl::RunStarts() {
  SortComponents();
  RefreshLists();
  // The unstarted components in order, then those that these Start hooks add (appended to comps),
  // as one walk over all components would meet them.
  const std::size_t registered = comps.size();
  bool any = false;
  auto start = [&any](Component* c) {
    if (!c || c->started_ || !c->Enabled || !c->GetObject().ActiveInHierarchy()) return;
    c->started_ = true;
    any = true;
    c->Start();
  };
  for (std::size_t i = 0; i < unstarted.size(); ++i) start(unstarted[i]);
  for (std::size_t i = registered; i < comps.size(); ++i) start(comps[i]);
  if (any) listsDirty = true;
}

void Engine::Impl::FixedStep(float step) {
  inFixed = true;
  RunStarts();  // sorts the components too
  RefreshLists();
  // Components added by these hooks wait for the next step.
  std::size_t n = fixedComps.size();
  for (std::size_t i = 0; i < n && i < fixedComps.size(); ++i) {
    Component* c = fixedComps[i];
    if (!c || !c->started_ || !c->Enabled || !c->GetObject().ActiveInHierarchy()) continue;
    c->FixedUpdate(step);
    // The base hook has just said it is one: the list drops it.
    if (i < fixedComps.size() && fixedComps[i] == c && c->noFixedUpdate_) listsDirty = true;
  }
  inFixed = false;
}

void Engine::Impl::RunUpdates(float dt) {
  SortComponents();
  RefreshLists();
  std::size_t n = updateComps.size();
  for (std::size_t i = 0; i < n && i < updateComps.size(); ++i) {
    Component* c = updateComps[i];
    if (!c || !c->started_ || !c->Enabled || !c->GetObject().ActiveInHierarchy()) continue;
    c->Update(dt);
    if (i < updateComps.size() && updateComps[i] == c && c->noUpdate_) listsDirty = true;
  }
}

void Engine::Impl::RemoveDestroyed() {
  if (!anyDestroyed) return;
  anyDestroyed = false;
  // Remove marked objects from every tree (OnDestroy first, then free).
  std::vector<Object*> roots{self->persistentWorld_.get(), self->persistentCanvas_.get()};
  if (self->scene_) {
    roots.push_back(&self->scene_->World());
    roots.push_back(&self->scene_->Canvas());
  }
  std::function<void(Object&)> sweep = [&](Object& o) {
    auto& kids = o.children_;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      if (kids[i]->destroyed_) {
        TearDown(*kids[i]);
      } else {
        sweep(*kids[i]);
      }
    }
    // OnDestroy may have marked more; those go in the next frame's sweep.
    std::vector<std::unique_ptr<Object>> dead;
    for (auto& k : kids)
      if (k->destroyed_) dead.push_back(std::move(k));
    kids.erase(std::remove(kids.begin(), kids.end(), nullptr), kids.end());
    dead.clear();
  };
  for (Object* r : roots) sweep(*r);
}

void Engine::Impl::CompactComponents() {
  comps.erase(std::remove(comps.begin(), comps.end(), nullptr), comps.end());
}

// ---------------------------------------------------------------------------------------------
// What the back end draws

Camera Engine::CurrentCamera() const {
  if (scene_) return scene_->camera_;
  Camera c;
  c.Screen = config_.DesignResolution;
  return c;
}

std::vector<Object*> Engine::DrawList() const {
  std::vector<Object*> world, canvas;
  std::function<void(Object&, std::vector<Object*>&)> collect = [&](Object& o,
                                                                    std::vector<Object*>& out) {
    for (std::size_t i = 0; i < o.ChildCount(); ++i) {
      Object& ch = o.Child(i);
      if (!ch.ActiveSelf() || ch.IsDestroyed()) continue;
      out.push_back(&ch);
      collect(ch, out);
    }
  };
  if (scene_) collect(scene_->World(), world);
  collect(*persistentWorld_, world);
  if (scene_) collect(scene_->Canvas(), canvas);
  collect(*persistentCanvas_, canvas);
  // Larger depth lies further away and is drawn first; tree order breaks ties.
  auto byDepth = [](std::vector<Object*>& v) {
    std::vector<std::pair<float, Object*>> keyed;
    keyed.reserve(v.size());
    for (Object* o : v) keyed.push_back({o->WorldPosition().z, o});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = keyed[i].second;
  };
  byDepth(world);
  byDepth(canvas);
  world.insert(world.end(), canvas.begin(), canvas.end());
  return world;
}

// ---------------------------------------------------------------------------------------------
// Time

float Time::DeltaTime() {
  if (!g_current) return 0;
  auto& m = g_current->Internal();
  return m.inFixed ? g_current->Config().FixedStep : m.frameTime;
}
float Time::FrameTime() { return g_current ? g_current->Internal().frameTime : 0; }
float Time::FixedDeltaTime() { return g_current ? g_current->Config().FixedStep : 0; }
float Time::Now() {
  if (!g_current) return 0;
  auto& m = g_current->Internal();
  return static_cast<float>(m.inFixed ? m.fixedClock : m.clock);
}
float Time::FixedTime() { return g_current ? static_cast<float>(g_current->Internal().fixedClock) : 0; }
bool Time::InFixedStep() { return g_current && g_current->Internal().inFixed; }
long long Time::FrameCount() { return g_current ? g_current->Internal().frameCount : 0; }

}  // namespace host
