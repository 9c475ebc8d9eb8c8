// The engine: owns the scenes, the persistent roots, the main loop and the back end. One engine
// exists at a time; the free functions of the other host headers act on it (Engine::Current()).
//
// One frame (docs/architecture.md):
//   1. the back end's queued input is collected; components added since the last frame Start
//   2. fixed steps: as many as the accumulated time holds, at most MaxFixedStepsPerFrame (the
//      rest is dropped); each runs FixedUpdate of every component in execution order
//   3. timers and routines that are due
//   4. Update(frameTime) of every component, then animations and tweens
//   5. pointer and key events, dispatched to the topmost object under the pointer
//   6. destroyed objects are removed; a pending scene switch or activation happens
//   7. the back end draws
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/assets.h"
#include "host/backend.h"
#include "host/input.h"
#include "host/scene.h"

namespace host {

class HeadlessBackend;

struct EngineConfig {
  float FixedStep = 1.0f / 120;        // seconds per fixed simulation step
  int MaxFixedStepsPerFrame = 12;      // bounded catch-up: a slow frame drops the rest
  float MaxFrameTime = 0.1f;           // a frame never counts for more than this
  Vec2 DesignResolution{1280, 720};    // screen units of pointer events and the canvas
  float RealTimeFrame = 1.0f / 60;     // pace of Run() for back ends without vsync
};

class Engine {
 public:
  // A null back end means headless.
  explicit Engine(EngineConfig config = {}, std::unique_ptr<Backend> backend = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current();
  const EngineConfig& Config() const { return config_; }
  void SetFixedStep(float seconds);  // the table physics chooses it
  Backend& GetBackend() { return *backend_; }
  // The pictures and clips the back end draws and plays, by name. The application installs its
  // source once at start-up; null puts back the empty one.
  void SetAssets(std::shared_ptr<const AssetSource> source);
  const AssetSource& Assets() const { return *assets_; }
  HeadlessBackend* Headless();  // the headless back end, or nullptr

  // Scenes.
  void RegisterScene(std::string name, SceneDef def);
  bool HasScene(std::string_view name) const;
  // Builds the start scene at once (the host loads it first; later loads go through LoadScene).
  bool Start(std::string_view startScene);
  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  Scene* ActiveScene() { return scene_.get(); }
  Object& PersistentWorld() { return *persistentWorld_; }
  Object& PersistentCanvas() { return *persistentCanvas_; }
  Object* FindObject(std::string_view path) const;
  void DontDestroyOnLoad(Object& object);

  // Templates.
  void RegisterTemplate(std::string name, std::function<void(Object&)> build);
  Object* Instantiate(std::string_view templateName, Object& parent);

  // The loop. Frame runs one frame of `frameTime` seconds; Advance runs frames of `frame`
  // seconds (the last one shorter) until `seconds` have passed; Run paces frames in real time
  // until Quit() or the back end stops.
  void Frame(float frameTime);
  void Advance(float seconds, float frame = 1.0f / 60);
  int Run();
  void Quit(int exitCode = 0);
  bool QuitRequested() const { return quit_; }

  // Input, queued and dispatched in the frame's event phase. Screen positions are design
  // pixels (lower-left origin). Non-finite or far off-screen positions, and drags or releases
  // without a press, are ignored.
  void InputPress(Vec2 screen, int pointerId = 0);
  void InputDrag(Vec2 screen, int pointerId = 0);
  void InputRelease(Vec2 screen, int pointerId = 0);
  void InputKey(Key key, bool shift = false);
  // A letter key, a to z (either case; anything else is ignored).
  void InputLetter(char letter, bool shift = false);
  void InputText(std::string_view utf8);
  // Press and release at the same position (a click or tap), both dispatched in the next frame.
  void InputClick(Vec2 screen) {
    InputPress(screen);
    InputRelease(screen);
  }
  // Screen position of an object's origin (for tests to click on it).
  Vec2 ScreenPositionOf(const Object& object) const;
  // The topmost object taking pointer events at a screen position.
  Object* HitTest(Vec2 screen) const;
  // Objects in drawing order (back to front), active ones only: what the back end draws.
  std::vector<Object*> DrawList() const;
  Camera CurrentCamera() const;

  // Runs fn on the main thread at the start of the next frame; callable from any thread.
  void PostToMainThread(std::function<void()> fn);

  // Internal services shared by the host's own code.
  struct Impl;
  Impl& Internal() { return *impl_; }

 private:
  friend class Object;
  friend struct Time;
  void Register(Component& c);
  void Unregister(Component& c);

  EngineConfig config_;
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<const AssetSource> assets_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Object> persistentWorld_, persistentCanvas_;
  bool quit_ = false;
  int exitCode_ = 0;
};

// Quits the current engine's loop.
void QuitApplication(int exitCode = 0);

}  // namespace host
