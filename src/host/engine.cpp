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

bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Scene

Scene::Scene(Engine* engine, std::string name) : name_(std::move(name)) {
  world_.reset(new Object(engine, "World", nullptr, Layer::World));
  canvas_.reset(new Object(engine, "Canvas", nullptr, Layer::Canvas));
  if (engine) camera_.Screen = engine->Config().DesignResolution;
}

Object* Scene::Find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view root = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (root == "World") return world_->Find(rest);
  if (root == "Canvas") return canvas_->Find(rest);
  return nullptr;
}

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

void Engine::RegisterScene(std::string name, SceneDef def) {
  impl_->scenes[std::move(name)] = std::move(def);
}

bool Engine::HasScene(std::string_view name) const {
  return impl_->scenes.find(name) != impl_->scenes.end();
}

bool Engine::Start(std::string_view startScene) {
  if (!HasScene(startScene)) {
    Log("Scene: no scene named " + std::string(startScene));
    return false;
  }
  impl_->SwitchScene(std::string(startScene));
  return true;
}

void Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log("Scene: no scene named " + std::string(name));
    return;
  }
  impl_->hasPendingLoad = true;
  impl_->pendingLoad = std::string(name);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = std::string(name);
  auto it = impl_->scenes.find(name);
  if (it == impl_->scenes.end()) {
    // Never completes: the caller's loading bar stays where it is, as with a broken build.
    Log("Scene: no scene named " + std::string(name));
    return op;
  }
  if (impl_->async && !impl_->async->done_)
    Log("Scene: load of " + impl_->async->scene_ + " replaced by " + op->scene_);
  impl_->async = op;
  impl_->asyncPreload = it->second.Preload;
  return op;
}

Object* Engine::FindObject(std::string_view path) const {
  if (scene_)
    if (Object* o = scene_->Find(path)) return o;
  auto slash = path.find('/');
  std::string_view root = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (root == "World") return persistentWorld_->Find(rest);
  if (root == "Canvas") return persistentCanvas_->Find(rest);
  return nullptr;
}

void Engine::DontDestroyOnLoad(Object& object) {
  Object* root = &object;
  while (root->Parent()) root = root->Parent();
  if (root == persistentWorld_.get() || root == persistentCanvas_.get()) return;
  object.SetParent(object.GetLayer() == Layer::Canvas ? *persistentCanvas_ : *persistentWorld_);
}

void Engine::RegisterTemplate(std::string name, std::function<void(Object&)> build) {
  impl_->templates[std::move(name)] = std::move(build);
}

Object* Engine::Instantiate(std::string_view templateName, Object& parent) {
  auto it = impl_->templates.find(templateName);
  if (it == impl_->templates.end()) {
    Log("Template: no template named " + std::string(templateName));
    return nullptr;
  }
  Object& o = parent.AddChild(std::string(templateName));
  it->second(o);
  return &o;
}

void Engine::Register(Component& c) {
  c.serial_ = impl_->nextSerial++;
  impl_->comps.push_back(&c);
}

void Engine::Unregister(Component& c) {
  for (auto& p : impl_->comps)
    if (p == &c) p = nullptr;
}

void Engine::PostToMainThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(impl_->postMutex);
  impl_->posted.push_back(std::move(fn));
}

// ---------------------------------------------------------------------------------------------
// The loop

void Engine::Frame(float frameTime) {
  Impl& m = *impl_;
  float dt = std::isfinite(frameTime) ? std::clamp(frameTime, 0.0f, config_.MaxFrameTime) : 0.0f;
  ++m.frameCount;

  // 1. input and posted work; Start for new components
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard<std::mutex> lock(m.postMutex);
    posted.swap(m.posted);
  }
  for (auto& fn : posted) fn();
  m.RunStarts();

  // 2. fixed steps, bounded
  const double step = config_.FixedStep;
  m.accumulator += dt;
  int steps = 0;
  while (m.accumulator + 1e-9 >= step && steps < config_.MaxFixedStepsPerFrame) {
    m.accumulator -= step;
    if (m.accumulator < 0) m.accumulator = 0;
    m.fixedClock += step;
    m.FixedStep(config_.FixedStep);
    ++steps;
  }
  if (m.accumulator >= step) m.accumulator = std::fmod(m.accumulator, step);  // dropped catch-up
  m.clock += dt;
  m.frameTime = dt;

  // 3. timers and routines
  m.RunTimersAndRoutines();
  // 4. frame updates, animations, tweens
  m.RunStarts();
  m.RunUpdates(dt);
  m.RunAnimations(dt);
  m.RunTweens(dt);
  // 5. pointer and key events
  m.DispatchInput();
  // 6. removals and scene switches
  m.EndOfFrame();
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

void Engine::Impl::SortComponents() {
  auto less = [](Component* a, Component* b) {
    if (!a || !b) return a != nullptr && b == nullptr;
    if (a->ExecutionOrder() != b->ExecutionOrder()) return a->ExecutionOrder() < b->ExecutionOrder();
    return a->serial_ < b->serial_;
  };
  if (!std::is_sorted(comps.begin(), comps.end(), less))
    std::stable_sort(comps.begin(), comps.end(), less);
}

void Engine::Impl::RunStarts() {
  SortComponents();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i];
    if (!c || c->started_ || !c->Enabled || !c->GetObject().ActiveInHierarchy()) continue;
    c->started_ = true;
    c->Start();
  }
}

void Engine::Impl::FixedStep(float step) {
  inFixed = true;
  RunStarts();  // sorts the components too
  std::size_t n = comps.size();
  for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
    Component* c = comps[i];
    if (!c || !c->started_ || !c->Enabled || !c->GetObject().ActiveInHierarchy()) continue;
    c->FixedUpdate(step);
  }
  inFixed = false;
}

void Engine::Impl::RunUpdates(float dt) {
  SortComponents();
  std::size_t n = comps.size();
  for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
    Component* c = comps[i];
    if (!c || !c->started_ || !c->Enabled || !c->GetObject().ActiveInHierarchy()) continue;
    c->Update(dt);
  }
}

void Engine::Impl::EndOfFrame() {
  if (anyDestroyed) {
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

  if (hasPendingLoad) {
    hasPendingLoad = false;
    if (async && !async->done_) {
      Log("Scene: load of " + async->scene_ + " dropped for " + pendingLoad);
      async.reset();
    }
    SwitchScene(pendingLoad);
  } else if (async && !async->done_) {
    // Prepare resources for about 8 ms per frame (at least one), then wait for activation.
    auto start = std::chrono::steady_clock::now();
    std::size_t total = asyncPreload.size();
    while (async->next_ < total) {
      self->backend_->Preload(asyncPreload[async->next_++]);
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(8)) break;
    }
    async->progress_ = total == 0 ? 0.9f : 0.9f * static_cast<float>(async->next_) / total;
    if (async->next_ >= total && async->AllowSceneActivation) {
      auto op = async;
      async.reset();
      SwitchScene(op->scene_);
      op->progress_ = 1;
      op->done_ = true;
    }
  }

  comps.erase(std::remove(comps.begin(), comps.end(), nullptr), comps.end());
}

void Engine::Impl::SwitchScene(const std::string& name) {
  auto it = scenes.find(name);
  if (it == scenes.end()) {
    Log("Scene: no scene named " + name);
    return;
  }
  TraceScene(name);
  if (auto& old = self->scene_) {
    old->World().SetActive(false);
    old->Canvas().SetActive(false);
    TearDown(old->World());
    TearDown(old->Canvas());
    old.reset();
  }
  comps.erase(std::remove(comps.begin(), comps.end(), nullptr), comps.end());
  self->scene_.reset(new Scene(self, name));
  if (it->second.Build) it->second.Build(*self->scene_);
}

// ---------------------------------------------------------------------------------------------
// Input

void Engine::InputPress(Vec2 s, int id) {
  impl_->input.push_back({Impl::InputEvent::Kind::Press, s, id, Key::Back, false, {}});
}
void Engine::InputDrag(Vec2 s, int id) {
  impl_->input.push_back({Impl::InputEvent::Kind::Drag, s, id, Key::Back, false, {}});
}
void Engine::InputRelease(Vec2 s, int id) {
  impl_->input.push_back({Impl::InputEvent::Kind::Release, s, id, Key::Back, false, {}});
}
void Engine::InputKey(Key key, bool shift) {
  impl_->input.push_back({Impl::InputEvent::Kind::Key, {}, 0, key, shift, {}});
}
void Engine::InputText(std::string_view utf8) {
  impl_->input.push_back({Impl::InputEvent::Kind::Text, {}, 0, Key::Back, false, std::string(utf8)});
}

Camera Engine::CurrentCamera() const {
  if (scene_) return scene_->camera_;
  Camera c;
  c.Screen = config_.DesignResolution;
  return c;
}

Vec2 Engine::ScreenPositionOf(const Object& object) const {
  Camera cam = CurrentCamera();
  Vec3 w = object.WorldPosition();
  return object.GetLayer() == Layer::Canvas ? cam.CanvasToScreen({w.x, w.y})
                                            : cam.WorldToScreen({w.x, w.y});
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

Object* Engine::HitTest(Vec2 screen) const {
  if (!Finite(screen)) return nullptr;
  Camera cam = CurrentCamera();
  Vec2 w = cam.ScreenToWorld(screen), c = cam.ScreenToCanvas(screen);
  auto list = DrawList();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Object* o = *it;
    auto area = o->EffectiveHitArea();
    if (!area) continue;
    Vec2 local = o->WorldToLocal(o->GetLayer() == Layer::Canvas ? c : w);
    if (area->Contains(local)) return o;
  }
  return nullptr;
}

Object* Engine::Impl::LiveFocus() const {
  if (!focused || focusedLife.expired() || !focused->ActiveInHierarchy()) return nullptr;
  return focused;
}

void Engine::Impl::DispatchInput() {
  std::vector<InputEvent> events;
  events.swap(input);
  Camera cam = self->CurrentCamera();
  const Vec2 screen = self->config_.DesignResolution;
  auto plausible = [&](Vec2 p) {
    return Finite(p) && p.x >= -screen.x && p.x <= 2 * screen.x && p.y >= -screen.y &&
           p.y <= 2 * screen.y;
  };
  auto makeEvent = [&](Vec2 p, int id, Object* target) {
    PointerEvent e;
    e.PointerId = id;
    e.Screen = p;
    e.World = cam.ScreenToWorld(p);
    e.Canvas = cam.ScreenToCanvas(p);
    e.Target = target;
    return e;
  };
  auto deliver = [](Object* target, const PointerEvent& e, int kind) {
    if (!target || !target->ActiveInHierarchy()) return;
    std::vector<Component*> cs;
    for (auto& c : target->Components()) cs.push_back(c.get());
    for (Component* c : cs) {
      if (!c->Enabled) continue;
      if (kind == 0)
        c->OnPointerDown(e);
      else if (kind == 1)
        c->OnDrag(e);
      else
        c->OnPointerUp(e);
    }
  };

  for (auto& ev : events) {
    switch (ev.kind) {
      case InputEvent::Kind::Press: {
        if (!plausible(ev.pos) || captures.count(ev.id)) break;
        Object* target = self->HitTest(ev.pos);
        captures[ev.id] = {target, target ? target->Lifetime() : std::weak_ptr<void>{}, ev.pos};
        if (target && target->GetInputField()) {
          focused = target;
          focusedLife = target->Lifetime();
        } else {
          focused = nullptr;
        }
        deliver(target, makeEvent(ev.pos, ev.id, target), 0);
        break;
      }
      case InputEvent::Kind::Drag: {
        auto it = captures.find(ev.id);
        if (it == captures.end() || !plausible(ev.pos)) break;
        it->second.last = ev.pos;
        if (it->second.life.expired()) break;
        Object* target = it->second.target;
        deliver(target, makeEvent(ev.pos, ev.id, target), 1);
        break;
      }
      case InputEvent::Kind::Release: {
        auto it = captures.find(ev.id);
        if (it == captures.end()) break;
        // A release with a broken position still ends the press, where the pointer was last.
        Vec2 pos = plausible(ev.pos) ? ev.pos : it->second.last;
        Capture cap = it->second;
        captures.erase(it);
        if (cap.life.expired() || !cap.target) break;
        Object* target = cap.target;
        deliver(target, makeEvent(pos, ev.id, target), 2);
        if (!cap.life.expired() && target->ActiveInHierarchy()) {
          Button* b = target->GetButton();
          if (b && b->Interactable && b->OnClick && self->HitTest(pos) == target) {
            auto fn = b->OnClick;  // the handler may replace the button's callback
            fn();
          }
        }
        break;
      }
      case InputEvent::Kind::Key: {
        Object* f = LiveFocus();
        if (f && (ev.key == Key::Enter || ev.key == Key::Backspace)) {
          InputField* in = f->GetInputField();
          if (ev.key == Key::Backspace) {
            // Remove one whole UTF-8 character.
            while (!in->Text.empty()) {
              unsigned char ch = static_cast<unsigned char>(in->Text.back());
              in->Text.pop_back();
              if ((ch & 0xC0) != 0x80) break;
            }
            if (in->OnChange) in->OnChange(in->Text);
          } else if (in->OnSubmit) {
            auto fn = in->OnSubmit;
            fn(in->Text);
          }
          break;
        }
        KeyEvent k{ev.key, ev.shift};
        std::size_t n = keyListeners.size();
        for (std::size_t i = 0; i < n && i < keyListeners.size(); ++i) {
          if (keyListeners[i].hasOwner && keyListeners[i].owner.expired()) continue;
          auto fn = keyListeners[i].fn;
          fn(k);
        }
        break;
      }
      case InputEvent::Kind::Text: {
        Object* f = LiveFocus();
        if (!f) break;
        InputField* in = f->GetInputField();
        std::string clean;
        for (char ch : ev.text)
          if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) clean += ch;
        if (clean.empty() || in->Text.size() + clean.size() > in->MaxLength) break;
        in->Text += clean;
        if (in->OnChange) in->OnChange(in->Text);
        break;
      }
    }
  }
  keyListeners.erase(std::remove_if(keyListeners.begin(), keyListeners.end(),
                                    [](const KeyListener& l) { return l.hasOwner && l.owner.expired(); }),
                     keyListeners.end());
}

void AddKeyListener(Component* owner, std::function<void(const KeyEvent&)> fn) {
  if (!g_current || !fn) return;
  Engine::Impl::KeyListener l;
  l.hasOwner = owner != nullptr;
  if (owner) l.owner = owner->Lifetime();
  l.fn = std::move(fn);
  g_current->Internal().keyListeners.push_back(std::move(l));
}

Object* FocusedInputField() { return g_current ? g_current->Internal().LiveFocus() : nullptr; }

void FocusInputField(Object* field) {
  if (!g_current) return;
  auto& m = g_current->Internal();
  if (field && field->GetInputField()) {
    m.focused = field;
    m.focusedLife = field->Lifetime();
  } else {
    m.focused = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Scene free functions

void RegisterScene(std::string name, SceneDef def) {
  if (g_current) g_current->RegisterScene(std::move(name), std::move(def));
}
void LoadScene(std::string_view name) {
  if (g_current) g_current->LoadScene(name);
}
std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name) {
  if (g_current) return g_current->LoadSceneAsync(name);
  return std::make_shared<AsyncOperation>();
}
Scene* ActiveScene() { return g_current ? g_current->ActiveScene() : nullptr; }
void DontDestroyOnLoad(Object& object) {
  if (g_current) g_current->DontDestroyOnLoad(object);
}
Object* FindObject(std::string_view path) { return g_current ? g_current->FindObject(path) : nullptr; }
void RegisterTemplate(std::string name, std::function<void(Object&)> build) {
  if (g_current) g_current->RegisterTemplate(std::move(name), std::move(build));
}
Object* Instantiate(std::string_view templateName, Object& parent) {
  return g_current ? g_current->Instantiate(templateName, parent) : nullptr;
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
