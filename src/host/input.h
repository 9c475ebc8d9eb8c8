// Pointer and key input. Screen positions are design pixels (the letterboxed design resolution,
// default 1280x720) with the origin at the lower-left corner and y up, whatever the window size.
#pragma once
#include <functional>
#include <string>

#include "host/types.h"

namespace host {

class Component;
class Object;

struct PointerEvent {
  int PointerId = 0;     // 0 for the mouse, touch fingers from 1
  Vec2 Screen;           // design pixels, lower-left origin, y up
  Vec2 World;            // the active scene camera's world position of Screen
  Vec2 Canvas;           // canvas units: design pixels with the origin at the screen centre
  Object* Target = nullptr;  // the object that took the press (drag and release go to it too)
};

// Letter: one of a to z (in KeyEvent::Letter, lower case); a letter typed into a focused input
// field is text and reaches no listener.
enum class Key { Back, Left, Right, Up, Down, Enter, Backspace, Delete, Letter };

struct KeyEvent {
  Key Code = Key::Back;
  bool Shift = false;
  char Letter = 0;
};

// Calls fn for every key pressed while owner is alive (tied to its lifetime; a null owner
// listens for the whole process). Escape is the back button.
void AddKeyListener(Component* owner, std::function<void(const KeyEvent&)> fn);

// The input field that has the keyboard focus, or nullptr.
Object* FocusedInputField();
void FocusInputField(Object* fieldOrNull);

}  // namespace host
