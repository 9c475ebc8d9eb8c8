#include "host/scroll.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "host/component.h"

namespace host {

namespace {

struct Listener {
  std::weak_ptr<void> owner;
  std::function<void(const ScrollEvent&)> fn;
};

// Main thread only, like all input.
std::vector<Listener>& Listeners() {
  static std::vector<Listener> list;
  return list;
}

}  // namespace

void AddScrollListener(Component* owner, std::function<void(const ScrollEvent&)> fn) {
  if (!owner || !fn) return;
  Listeners().push_back({owner->Lifetime(), std::move(fn)});
}

void InputScroll(Vec2 screen, float amount) {
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y) || !std::isfinite(amount) || amount == 0) return;
  auto& list = Listeners();
  std::erase_if(list, [](const Listener& l) { return l.owner.expired(); });
  // A listener may add listeners (a list rebuilt by the scroll): walk a copy.
  std::vector<Listener> now = list;
  ScrollEvent e{screen, amount};
  for (auto& l : now)
    if (!l.owner.expired()) l.fn(e);
}

}  // namespace host
