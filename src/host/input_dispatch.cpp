// Frame phase 5: the pointer, key and text events queued since the last frame, dispatched in
// order. A press goes to the topmost object with a hit area under the pointer, and that object
// keeps the pointer's drag and release; a click is a press and release on the same button. Keys
// go to the focused input field (Enter, Backspace) or else to the key listeners; text goes to the
// focused field only.
#include <algorithm>
#include <cmath>

#include "host/component.h"
#include "host/engine.h"
#include "host/engine_impl.h"

namespace host {

namespace {

using InputEvent = Engine::Impl::InputEvent;

bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Gives a pointer event to every enabled component of the target, the way its kind says.
void Deliver(Object* target, const PointerEvent& e, InputEvent::Kind kind) {
  if (!target || !target->ActiveInHierarchy()) return;
  // A handler may add or remove components: walk a copy.
  std::vector<Component*> cs;
  for (auto& c : target->Components()) cs.push_back(c.get());
  for (Component* c : cs) {
    if (!c->Enabled) continue;
    switch (kind) {
      case InputEvent::Kind::Press:
        c->OnPointerDown(e);
        break;
      case InputEvent::Kind::Drag:
        c->OnDrag(e);
        break;
      case InputEvent::Kind::Release:
        c->OnPointerUp(e);
        break;
      case InputEvent::Kind::Key:
      case InputEvent::Kind::Text:
        break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queueing (any time on the main thread; dispatched in the next event phase)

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
void Engine::InputLetter(char letter, bool shift) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return;
  impl_->input.push_back({Impl::InputEvent::Kind::Key, {}, 0, Key::Letter, shift, std::string(1, letter)});
}
void Engine::InputText(std::string_view utf8) {
  impl_->input.push_back({Impl::InputEvent::Kind::Text, {}, 0, Key::Back, false, std::string(utf8)});
}

// ---------------------------------------------------------------------------------------------
// Hit testing

Vec2 Engine::ScreenPositionOf(const Object& object) const {
  Camera cam = CurrentCamera();
  Vec3 w = object.WorldPosition();
  return object.GetLayer() == Layer::Canvas ? cam.CanvasToScreen({w.x, w.y})
                                            : cam.WorldToScreen({w.x, w.y});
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

// ---------------------------------------------------------------------------------------------
// Dispatch

Object* Engine::Impl::LiveFocus() const {
  if (!focused || focusedLife.expired() || !focused->ActiveInHierarchy()) return nullptr;
  return focused;
}

// Positions far outside the screen (or not finite) come from broken drivers: ignored.
bool Engine::Impl::PlausiblePointer(Vec2 p) const {
  const Vec2 screen = self->config_.DesignResolution;
  return Finite(p) && p.x >= -screen.x && p.x <= 2 * screen.x && p.y >= -screen.y && p.y <= 2 * screen.y;
}

PointerEvent Engine::Impl::MakePointerEvent(const Camera& cam, Vec2 p, int id, Object* target) const {
  PointerEvent e;
  e.PointerId = id;
  e.Screen = p;
  e.World = cam.ScreenToWorld(p);
  e.Canvas = cam.ScreenToCanvas(p);
  e.Target = target;
  return e;
}

void Engine::Impl::DispatchPress(const InputEvent& ev, const Camera& cam) {
  if (!PlausiblePointer(ev.pos) || captures.count(ev.id)) return;
  Object* target = self->HitTest(ev.pos);
  captures[ev.id] = {target, target ? target->Lifetime() : std::weak_ptr<void>{}, ev.pos};
  if (target && target->GetInputField()) {
    focused = target;
    focusedLife = target->Lifetime();
  } else {
    focused = nullptr;
  }
  Deliver(target, MakePointerEvent(cam, ev.pos, ev.id, target), ev.kind);
}

void Engine::Impl::DispatchDrag(const InputEvent& ev, const Camera& cam) {
  auto it = captures.find(ev.id);
  if (it == captures.end() || !PlausiblePointer(ev.pos)) return;
  it->second.last = ev.pos;
  if (it->second.life.expired()) return;
  Object* target = it->second.target;
  Deliver(target, MakePointerEvent(cam, ev.pos, ev.id, target), ev.kind);
}

void Engine::Impl::DispatchRelease(const InputEvent& ev, const Camera& cam) {
  auto it = captures.find(ev.id);
  if (it == captures.end()) return;
  // A release with a broken position still ends the press, where the pointer was last.
  Vec2 pos = PlausiblePointer(ev.pos) ? ev.pos : it->second.last;
  Capture cap = it->second;
  captures.erase(it);
  if (cap.life.expired() || !cap.target) return;
  Object* target = cap.target;
  Deliver(target, MakePointerEvent(cam, pos, ev.id, target), ev.kind);
  if (!cap.life.expired() && target->ActiveInHierarchy()) {
    Button* b = target->GetButton();
    if (b && b->Interactable && b->OnClick && self->HitTest(pos) == target) {
      auto fn = b->OnClick;  // the handler may replace the button's callback
      fn();
    }
  }
}

void Engine::Impl::DispatchKey(const InputEvent& ev) {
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
    return;
  }
  // Typing into a field is not a shortcut.
  if (f && ev.key == Key::Letter) return;
  KeyEvent k{ev.key, ev.shift, ev.key == Key::Letter && !ev.text.empty() ? ev.text[0] : '\0'};
  // Listeners added by a listener wait for the next key.
  std::size_t n = keyListeners.size();
  for (std::size_t i = 0; i < n && i < keyListeners.size(); ++i) {
    if (keyListeners[i].hasOwner && keyListeners[i].owner.expired()) continue;
    auto fn = keyListeners[i].fn;
    fn(k);
  }
}

void Engine::Impl::DispatchText(const InputEvent& ev) {
  Object* f = LiveFocus();
  if (!f) return;
  InputField* in = f->GetInputField();
  std::string clean;
  for (char ch : ev.text)
    if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) clean += ch;
  if (clean.empty() || in->Text.size() + clean.size() > in->MaxLength) return;
  in->Text += clean;
  if (in->OnChange) in->OnChange(in->Text);
}

void Engine::Impl::DispatchInput() {
  std::vector<InputEvent> events;
  events.swap(input);
  // One camera for the whole batch, even if a handler moves it.
  const Camera cam = self->CurrentCamera();
  for (const InputEvent& ev : events) {
    switch (ev.kind) {
      case InputEvent::Kind::Press:
        DispatchPress(ev, cam);
        break;
      case InputEvent::Kind::Drag:
        DispatchDrag(ev, cam);
        break;
      case InputEvent::Kind::Release:
        DispatchRelease(ev, cam);
        break;
      case InputEvent::Kind::Key:
        DispatchKey(ev);
        break;
      case InputEvent::Kind::Text:
        DispatchText(ev);
        break;
    }
  }
  keyListeners.erase(std::remove_if(keyListeners.begin(), keyListeners.end(),
                                    [](const KeyListener& l) { return l.hasOwner && l.owner.expired(); }),
                     keyListeners.end());
}

// ---------------------------------------------------------------------------------------------
// Listeners and focus

void AddKeyListener(Component* owner, std::function<void(const KeyEvent&)> fn) {
  Engine* e = Engine::Current();
  if (!e || !fn) return;
  Engine::Impl::KeyListener l;
  l.hasOwner = owner != nullptr;
  if (owner) l.owner = owner->Lifetime();
  l.fn = std::move(fn);
  e->Internal().keyListeners.push_back(std::move(l));
}

Object* FocusedInputField() {
  Engine* e = Engine::Current();
  return e ? e->Internal().LiveFocus() : nullptr;
}

void FocusInputField(Object* field) {
  Engine* e = Engine::Current();
  if (!e) return;
  auto& m = e->Internal();
  if (field && field->GetInputField()) {
    m.focused = field;
    m.focusedLife = field->Lifetime();
  } else {
    m.focused = nullptr;
  }
}

}  // namespace host
