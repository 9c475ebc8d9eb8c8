// Internal state of the engine, shared by the host's own source files.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/animation.h"
#include "host/audio.h"
#include "host/engine.h"
#include "host/timers.h"
#include "host/tween.h"

namespace host {

struct Engine::Impl {
  Engine* self = nullptr;

  // Time.
  double clock = 0;        // game seconds at the current frame
  double fixedClock = 0;   // game seconds of the last fixed step
  double accumulator = 0;
  float frameTime = 0;
  bool inFixed = false;
  long long frameCount = 0;

  // Components in creation order; null slots are compacted at the end of the frame.
  std::vector<Component*> comps;
  std::uint64_t nextSerial = 1;
  // What SortComponents last sorted: the serial counter and the order-change count then.
  std::uint64_t sortedSerial = 0;
  std::uint64_t sortedOrderChanges = 0;
  // Subsets of comps in its order, so that a step or frame walks only what it may call: the
  // components not started yet, and the started ones whose FixedUpdate or Update is not known to
  // be the base one. Rebuilt from comps after a change (listsDirty); a removed one is nulled.
  std::vector<Component*> unstarted, fixedComps, updateComps;
  bool listsDirty = true;
  void RefreshLists();

  // Scenes and templates.
  std::map<std::string, SceneDef, std::less<>> scenes;
  std::map<std::string, std::function<void(Object&)>, std::less<>> templates;
  bool hasPendingLoad = false;
  std::string pendingLoad;
  std::shared_ptr<AsyncOperation> async;
  std::vector<std::string> asyncPreload;
  bool anyDestroyed = false;

  // Timers.
  struct Timer {
    std::string name;
    double due = 0;
    std::uint64_t seq = 0;
    bool hasOwner = false;
    std::weak_ptr<void> owner;
    Component* ownerPtr = nullptr;  // valid while owner has not expired
    std::function<void()> fn;
  };
  std::vector<Timer> timers;
  std::uint64_t nextTimerSeq = 1;

  struct RoutineSlot {
    Routine::Handle h;
    bool hasOwner = false;
    std::weak_ptr<void> owner;
    Component* ownerPtr = nullptr;
    long long lastFrame = -1;  // frame in which it last ran a step
    double due = 0;
  };
  std::vector<RoutineSlot> routines;

  // Tweens and animations.
  struct Tween {
    std::weak_ptr<void> life;
    float t = 0, duration = 0;
    Ease ease = Ease::Linear;
    std::function<void(float)> apply;  // gets the eased fraction
    std::function<void()> done;
  };
  std::vector<Tween> tweens;
  std::map<std::string, std::vector<Vec3>, std::less<>> paths;
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips;
  struct PlayingClip {
    Object* obj = nullptr;
    std::weak_ptr<void> life;
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float t = 0;
  };
  std::vector<PlayingClip> anims;

  // Input.
  struct InputEvent {
    enum class Kind { Press, Drag, Release, Key, Text } kind = Kind::Press;
    Vec2 pos;
    int id = 0;
    Key key = Key::Back;
    bool shift = false;
    std::string text;
  };
  std::vector<InputEvent> input;
  struct Capture {
    Object* target = nullptr;
    std::weak_ptr<void> life;
    Vec2 last;
  };
  std::map<int, Capture> captures;
  Object* focused = nullptr;
  std::weak_ptr<void> focusedLife;
  struct KeyListener {
    bool hasOwner = false;
    std::weak_ptr<void> owner;
    std::function<void(const KeyEvent&)> fn;
  };
  std::vector<KeyListener> keyListeners;

  // Work posted from other threads.
  std::mutex postMutex;
  std::vector<std::function<void()>> posted;

  // Device state as the game sees it.
  MusicState music;
  bool screenSleep = true;

  // Loop phases, in frame order (engine.cpp: Engine::Frame).
  void RunPosted();                      // 1 (engine.cpp)
  void RunStarts();
  void RunFixedSteps(float dt);          // 2 (engine.cpp)
  void FixedStep(float step);
  void RunTimersAndRoutines();           // 3 (timers.cpp)
  void RunUpdates(float dt);             // 4 (engine.cpp, animation.cpp, tween.cpp)
  void RunAnimations(float dt);
  void RunTweens(float dt);
  void DispatchInput();                  // 5 (input_dispatch.cpp)
  void RemoveDestroyed();                // 6 (engine.cpp, scene.cpp)
  void AdvanceSceneLoads();
  void CompactComponents();

  // Scenes (scene.cpp).
  void SwitchScene(const std::string& name);
  // Routines (timers.cpp).
  void ResumeRoutine(std::size_t index);
  void SortComponents();
  // Input (input_dispatch.cpp).
  Object* LiveFocus() const;
  bool PlausiblePointer(Vec2 p) const;
  PointerEvent MakePointerEvent(const Camera& cam, Vec2 p, int id, Object* target) const;
  void DispatchPress(const InputEvent& ev, const Camera& cam);
  void DispatchDrag(const InputEvent& ev, const Camera& cam);
  void DispatchRelease(const InputEvent& ev, const Camera& cam);
  void DispatchKey(const InputEvent& ev);
  void DispatchText(const InputEvent& ev);
};

// True once the owner component is gone or its object has been destroyed (removal is at the end
// of the frame, but nothing may run for it after Destroy()).
bool OwnerGone(bool hasOwner, const std::weak_ptr<void>& life, const Component* owner);

// Calls OnDisable/OnDestroy of every component in the subtree before anything is freed.
void TearDown(Object& root);

}  // namespace host
