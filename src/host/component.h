// Components: behaviour attached to a scene object. The engine calls the hooks on the main thread
// in loop order (docs/architecture.md): Awake at creation; Start once before the first fixed or
// frame update; FixedUpdate every fixed step; Update every frame; pointer handlers for presses on
// the object; OnDestroy when the object goes away (scene unload or Destroy).
#pragma once
#include <cstdint>
#include <memory>

#include "core/link.h"
#include "host/input.h"

namespace host {

class Object;
class Engine;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  Object& GetObject() const { return *object_; }
  bool Enabled = true;

  // Lower runs earlier in every fixed step and frame; equal orders run in creation order.
  int ExecutionOrder() const { return order_; }
  void SetExecutionOrder(int order) {
    order_ = order;
    ++orderChanges_;
  }
  // Counts execution-order changes of all components: the engine re-sorts only after one.
  static std::uint64_t OrderChanges() { return orderChanges_; }

  virtual void Awake() {}
  virtual void Start() {}
  // The base hooks do nothing and say so: a scene holds many components with neither hook, and
  // the engine then stops calling them at every step and frame.
  virtual void FixedUpdate(float fixedStep) {
    (void)fixedStep;
    noFixedUpdate_ = true;
  }
  virtual void Update(float frameTime) {
    (void)frameTime;
    noUpdate_ = true;
  }
  virtual void OnEnable() {}   // the object became active in the hierarchy
  virtual void OnDisable() {}
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnDestroy() {}

  // Expires when the component is destroyed (timers, routines and listeners bound to it check it).
  std::weak_ptr<void> Lifetime() const { return life_; }

 private:
  friend class Object;
  friend class Engine;
  Object* object_ = nullptr;
  int order_ = 0;
  bool started_ = false;
  bool noFixedUpdate_ = false;  // FixedUpdate is the base one
  bool noUpdate_ = false;       // Update is the base one
  std::uint64_t serial_ = 0;
  static inline std::uint64_t orderChanges_ = 0;  // main thread only, like every hook
  std::shared_ptr<char> life_ = std::make_shared<char>();
};

// `T::Instance` for components reached through their class (a core::Slot, read like a T*). The
// registration clears itself when the component is destroyed, so `if (T::Instance)` tells whether
// one is alive.
//   class HomeController : public host::Component, public host::HasInstance<HomeController> {
//     void Awake() override { RegisterInstance(this); }
//   };
template <class T>
class HasInstance {
 public:
  static inline core::Slot<T> Instance;

 protected:
  HasInstance() = default;
  HasInstance(const HasInstance&) = delete;
  HasInstance& operator=(const HasInstance&) = delete;
  ~HasInstance() = default;
  // Another live one is a fault (core/link.h).
  void RegisterInstance(T* self) { registration_.Register(self); }
  // For a persistent component whose scene may be entered again: false while an earlier one lives.
  bool TryRegisterInstance(T* self) { return registration_.TryRegister(self); }

 private:
  core::Registration<T> registration_;
};

}  // namespace host
