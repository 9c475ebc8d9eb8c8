// Delays: named actions run after a number of seconds, and routines that wait between steps.
// Both run on the main thread after the fixed steps of a frame; both are bound to an owner
// component and silently dropped when it is destroyed. Scheduled actions are never cancelled.
#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace host {

class Component;

// Runs fn once, `seconds` of game time from now (0: in this frame's timer phase, or the next
// frame's if that phase has passed). name is for the trace and for inspection.
void Invoke(Component* owner, std::string name, float seconds, std::function<void()> fn);
// Number of scheduled actions that have not run yet (tests, diagnostics).
int PendingInvokes(std::string_view name = {});

// A routine is a coroutine returning Routine:
//   host::Routine ExecuteAfterTime(float t) { co_await host::WaitSeconds(t); LoadScene("Home"); }
//   host::StartRoutine(this, ExecuteAfterTime(2));
// Take parameters by value: a routine outlives the call that started it. Lambdas with captures
// must not be routines (the captures die with the lambda object).
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // What the routine waits for before its next step.
  struct Wait {
    enum class Kind { NextFrame, Seconds, Until, FixedStep } kind = Kind::NextFrame;
    float seconds = 0;
    std::function<bool()> until;
  };

  struct promise_type {
    Wait wait;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { failed = true; }
    bool failed = false;
  };

  Handle Release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

namespace detail {
struct WaitAwaiter {
  Routine::Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter WaitSeconds(float s) {
  return {{Routine::Wait::Kind::Seconds, s, {}}};
}
inline detail::WaitAwaiter NextFrame() { return {{Routine::Wait::Kind::NextFrame, 0, {}}}; }
// Resumes in the first frame (timer phase) where pred() is true.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> pred) {
  return {{Routine::Wait::Kind::Until, 0, std::move(pred)}};
}

// Starts the routine: its first step runs at once, up to its first co_await.
void StartRoutine(Component* owner, Routine routine);
int RunningRoutines();

}  // namespace host
