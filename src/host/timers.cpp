/*
 * Keeps two lists in the engine, delayed actions and suspended coroutines, and advances both from
 * RunTimersAndRoutines. Invoke and StartRoutine add the entries; the phase first runs the due
 * timers, then resumes the routines whose wait is over. Each entry carries its owner's lifetime
 * token beside a raw pointer, and OwnerGone is asked before the phase runs it.
 */
#include "host/timers.h"

#include <algorithm>
#include <cmath>

#include "host/component.h"
#include "host/engine_impl.h"
#include "host/log.h"
#include "host/object.h"

namespace host {

void Invoke(Component* owner, std::string name, float seconds, std::function<void()> fn) {
  Engine* e = Engine::Current();
  if (!e || !fn) return;
  auto& m = e->Internal();
  Engine::Impl::Timer t;
  t.name = std::move(name);
  // Negative, zero, NaN and infinite delays all become 0, which makes the action due at the
  // current clock.
  t.due = m.clock + (std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f);
  t.seq = m.nextTimerSeq++;
  t.hasOwner = owner != nullptr;
  if (owner) t.owner = owner->Lifetime();
  t.ownerPtr = owner;
  t.fn = std::move(fn);
  m.timers.push_back(std::move(t));
}

int PendingInvokes(std::string_view name) {
  Engine* e = Engine::Current();
  if (!e) return 0;
  int n = 0;
  for (auto& t : e->Internal().timers)
    if ((name.empty() || t.name == name) && !OwnerGone(t.hasOwner, t.owner, t.ownerPtr)) ++n;
  return n;
}

// The order of the tests matters: the raw pointer is followed only after the weak pointer has
// shown that the owner still exists. An entry without an owner never counts as gone.
bool OwnerGone(bool hasOwner, const std::weak_ptr<void>& life, const Component* owner) {
  if (!hasOwner) return false;
  if (life.expired()) return true;
  return owner && owner->GetObject().IsDestroyed();
}

void StartRoutine(Component* owner, Routine routine) {
  Engine* e = Engine::Current();
  if (!e) return;
  // The coroutine frame passes from the Routine to the slot here. On the early return above, the
  // Routine still owns it and its destructor frees it.
  auto h = routine.Release();
  if (!h) return;
  auto& m = e->Internal();
  Engine::Impl::RoutineSlot s;
  s.h = h;
  s.hasOwner = owner != nullptr;
  if (owner) s.owner = owner->Lifetime();
  s.ownerPtr = owner;
  m.routines.push_back(std::move(s));
  m.ResumeRoutine(m.routines.size() - 1);
}

int RunningRoutines() {
  Engine* e = Engine::Current();
  if (!e) return 0;
  int n = 0;
  for (auto& r : e->Internal().routines)
    if (r.h) ++n;
  return n;
}

// Runs one step of the routine and records what it waits for next.
void Engine::Impl::ResumeRoutine(std::size_t index) {
  Routine::Handle h = routines[index].h;
  // Set before resuming, so that a routine started by a timer in this phase is not stepped a
  // second time in the same frame.
  routines[index].lastFrame = frameCount;
  h.resume();
  // The vector may have grown while the routine ran (it started another routine).
  RoutineSlot& s = routines[index];
  if (h.done()) {
    if (h.promise().failed) Log("Routine: ended by an exception");
    h.destroy();
    s.h = {};
    return;
  }
  auto& w = h.promise().wait;
  if (w.kind == Routine::Wait::Kind::Seconds)
    s.due = clock + (std::isfinite(w.seconds) && w.seconds > 0 ? w.seconds : 0.0f);
}

void Engine::Impl::RunTimersAndRoutines() {
  // Timers due now, in due order; ones scheduled while this runs wait for the next frame.
  std::uint64_t limit = nextTimerSeq;
  for (;;) {
    std::size_t best = timers.size();
    for (std::size_t i = 0; i < timers.size(); ++i) {
      const Timer& t = timers[i];
      if (t.seq >= limit || t.due > clock + 1e-6) continue;
      // Equal due times fall back to the scheduling number, so two actions due at 2.0 run in the
      // order they were scheduled.
      if (best == timers.size() || t.due < timers[best].due ||
          (t.due == timers[best].due && t.seq < timers[best].seq))
        best = i;
    }
    if (best == timers.size()) break;
    // Moved out and erased before the call, because fn may call Invoke and reallocate the vector.
    Timer t = std::move(timers[best]);
    timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(best));
    if (OwnerGone(t.hasOwner, t.owner, t.ownerPtr)) continue;  // its component is gone
    t.fn();
  }

  std::size_t n = routines.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineSlot& s = routines[i];
    if (!s.h) continue;
    if (OwnerGone(s.hasOwner, s.owner, s.ownerPtr)) {
      s.h.destroy();
      s.h = {};
      continue;
    }
    if (s.lastFrame == frameCount) continue;  // started in this phase
    auto& w = s.h.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case Routine::Wait::Kind::NextFrame:
      case Routine::Wait::Kind::FixedStep:
        ready = true;
        break;
      case Routine::Wait::Kind::Seconds:
        ready = s.due <= clock + 1e-6;
        break;
      case Routine::Wait::Kind::Until:
        ready = !w.until || w.until();
        break;
    }
    if (ready) ResumeRoutine(i);
  }
  // Ended slots are only emptied during the loop, which keeps the indices valid; they are removed
  // here.
  routines.erase(std::remove_if(routines.begin(), routines.end(),
                                [](const RoutineSlot& s) { return !s.h; }),
                 routines.end());
}

}  // namespace host
