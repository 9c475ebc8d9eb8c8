// Scenes: the registered factories, the active scene, synchronous and asynchronous loads (they
// take effect in the frame's last phase), the persistent roots and item templates.
#include "host/scene.h"

#include <algorithm>
#include <chrono>

#include "host/engine.h"
#include "host/engine_impl.h"
#include "host/log.h"

namespace host {

// Both roots are made without a parent, which is where the walk in DontDestroyOnLoad ends. Without
// an engine the camera keeps its own default screen size.
Scene::Scene(Engine* engine, std::string name) : name_(std::move(name)) {
  world_.reset(new Object(engine, "World", nullptr, Layer::World));
  canvas_.reset(new Object(engine, "Canvas", nullptr, Layer::Canvas));
  if (engine) camera_.Screen = engine->Config().DesignResolution;
}

// Splits at the first slash: "World/Table/Ball1" searches "Table/Ball1" under the world root. A
// path without a slash leaves an empty rest, and any other root name gives nullptr.
Object* Scene::Find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view root = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (root == "World") return world_->Find(rest);
  if (root == "Canvas") return canvas_->Find(rest);
  return nullptr;
}

void Engine::RegisterScene(std::string name, SceneDef def) {
  // A second registration under the same name replaces the first.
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
  // The first scene is built at once, inside this call, while LoadScene waits for the frame's last
  // phase.
  impl_->SwitchScene(std::string(startScene));
  return true;
}

void Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log("Scene: no scene named " + std::string(name));
    return;
  }
  // Just a note for AdvanceSceneLoads. A second call in the same frame overwrites the first, while
  // an unknown name leaves an earlier request standing.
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
  // The caller and the engine share the operation. A replaced one is no longer advanced, so its
  // holder never sees IsDone.
  impl_->async = op;
  impl_->asyncPreload = it->second.Preload;
  return op;
}

// The active scene is searched first, so its object hides a persistent one with the same path.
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
  // Already under a persistent root, at whatever depth: it stays with its present parent.
  // Otherwise the object itself moves, not its topmost ancestor, and so leaves its old parent.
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
  // The child is attached before the builder runs, so the builder can already reach its parent; it
  // is named after the template.
  Object& o = parent.AddChild(std::string(templateName));
  it->second(o);
  return &o;
}

// Frame phase 6, after the removals: a requested switch, or one slice of an asynchronous load.
void Engine::Impl::AdvanceSceneLoads() {
  if (hasPendingLoad) {
    // Cleared before the switch, so that a LoadScene made by the new scene's Build is kept for the
    // next pass. A plain load also wins over an unfinished asynchronous one.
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
    // Preparing counts for 0.9 of the progress: 3 of 4 resources give 0.675, and an empty list
    // gives 0.9 at once.
    async->progress_ = total == 0 ? 0.9f : 0.9f * static_cast<float>(async->next_) / total;
    if (async->next_ >= total && async->AllowSceneActivation) {
      // The local pointer keeps the operation alive once the slot is emptied. Emptying it before
      // the switch lets Build start another load without losing it; done_ comes last, so IsDone
      // means the scene has been built.
      auto op = async;
      async.reset();
      SwitchScene(op->scene_);
      op->progress_ = 1;
      op->done_ = true;
    }
  }
}

void Engine::Impl::SwitchScene(const std::string& name) {
  auto it = scenes.find(name);
  if (it == scenes.end()) {
    Log("Scene: no scene named " + name);
    return;
  }
  TraceScene(name);
  // Both roots are deactivated before either is torn down, and the old scene is gone before the
  // new one is made, so the two never exist together.
  if (auto& old = self->scene_) {
    old->World().SetActive(false);
    old->Canvas().SetActive(false);
    TearDown(old->World());
    TearDown(old->Canvas());
    old.reset();
  }
  comps.erase(std::remove(comps.begin(), comps.end(), nullptr), comps.end());
  // Stored before Build runs, so FindObject calls made by the builder already search the new
  // scene.
  self->scene_.reset(new Scene(self, name));
  if (it->second.Build) it->second.Build(*self->scene_);
}

// ---------------------------------------------------------------------------------------------
// Free functions on the current engine (they do nothing without one)

void RegisterScene(std::string name, SceneDef def) {
  if (Engine* e = Engine::Current()) e->RegisterScene(std::move(name), std::move(def));
}
void LoadScene(std::string_view name) {
  if (Engine* e = Engine::Current()) e->LoadScene(name);
}
std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name) {
  if (Engine* e = Engine::Current()) return e->LoadSceneAsync(name);
  // Without an engine the caller still gets an operation it can poll; it stays at progress 0 and
  // is never done.
  return std::make_shared<AsyncOperation>();
}
Scene* ActiveScene() {
  Engine* e = Engine::Current();
  return e ? e->ActiveScene() : nullptr;
}
void DontDestroyOnLoad(Object& object) {
  if (Engine* e = Engine::Current()) e->DontDestroyOnLoad(object);
}
Object* FindObject(std::string_view path) {
  Engine* e = Engine::Current();
  return e ? e->FindObject(path) : nullptr;
}
void RegisterTemplate(std::string name, std::function<void(Object&)> build) {
  if (Engine* e = Engine::Current()) e->RegisterTemplate(std::move(name), std::move(build));
}
Object* Instantiate(std::string_view templateName, Object& parent) {
  Engine* e = Engine::Current();
  return e ? e->Instantiate(templateName, parent) : nullptr;
}

}  // namespace host
