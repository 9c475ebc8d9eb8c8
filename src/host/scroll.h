// Mouse-wheel input. The back end reports a wheel turn at the pointer's screen position; every live
// listener sees it and decides itself whether it is the list under the pointer.
#pragma once
#include <functional>

#include "host/types.h"

namespace host {

class Component;

struct ScrollEvent {
  Vec2 Screen;        // design pixels, lower-left origin, y up
  float Amount = 0;   // wheel notches; > 0 turns away from the user (towards the start of a list)
};

// Calls fn for every wheel turn while owner is alive.
void AddScrollListener(Component* owner, std::function<void(const ScrollEvent&)> fn);
// Delivers a wheel turn to the listeners now (main thread: the back end's event poll, or a test).
void InputScroll(Vec2 screen, float amount);

}  // namespace host
