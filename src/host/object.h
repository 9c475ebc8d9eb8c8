// Scene objects: a tree of named objects with a transform, an active flag, optional visual parts
// (picture, label, button, input field), a hit area for pointer events and attached components.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/types.h"

namespace host {

class Component;
class Engine;

// World objects are placed by the scene camera (table units); canvas objects are interface
// objects in design pixels with the origin at the centre of the screen, drawn above the world.
enum class Layer { World, Canvas };

enum class Align { Left, Center, Right };

enum class FillMethod { None, Radial360 };

// A picture drawn from a resource by name ("Tables/table_3", "Cues/cue_1", "ball_8", ...).
struct Picture {
  std::string Resource;
  Color Tint;                 // multiplied with the picture; Tint.a is the opacity
  Vec2 Size{100, 100};        // local units; {0, 0}: the back end uses the picture's own size
  Vec2 Pivot{0.5f, 0.5f};     // which point of the picture sits at the object's origin
  FillMethod Fill = FillMethod::None;
  float FillAmount = 1;       // 0..1 for Radial360: clockwise from the top
  bool Visible = true;
};

struct Label {
  std::string Text;
  float FontSize = 24;        // local units (design pixels on the canvas)
  Color Tint;
  Align Alignment = Align::Center;
  bool Visible = true;
  float WrapWidth = 0;        // local units; > 0 breaks the text into lines no wider than this
};

// A click is a press and a release on the same button while it is interactable.
struct Button {
  std::function<void()> OnClick;
  bool Interactable = true;
};

// A one-line text input. A press focuses it; typed text goes to the focused field; Enter submits.
struct InputField {
  std::string Text;
  std::string Placeholder;
  std::size_t MaxLength = 256;  // bytes
  std::function<void(const std::string&)> OnSubmit;
  std::function<void(const std::string&)> OnChange;
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Object* Parent() const { return parent_; }
  Layer GetLayer() const;

  // Children in drawing order (later siblings are drawn above earlier ones at equal depth).
  Object& AddChild(std::string name);
  std::size_t ChildCount() const { return children_.size(); }
  Object& Child(std::size_t i) const { return *children_.at(i); }
  // "a/b/c" relative to this object; nullptr when any part is missing or destroyed.
  Object* Find(std::string_view path) const;
  // First descendant (depth first) with this name.
  Object* FindDeep(std::string_view name) const;
  // Moves this object under another parent, keeping its local transform.
  void SetParent(Object& parent);
  std::string Path() const;  // "Canvas/Panel/Button"

  // Local transform: position (z is the drawing depth), rotation in degrees counter-clockwise
  // about the table normal, scale. Alpha multiplies the opacity of this object and its subtree.
  Vec3 Position;
  float Rotation = 0;
  Vec2 Scale{1, 1};
  float Alpha = 1;

  Vec3 WorldPosition() const;  // in the object's layer space
  void SetWorldPosition(Vec3 p);
  float WorldAlpha() const;
  // Maps a point of the layer space into this object's local space (for hit tests).
  Vec2 WorldToLocal(Vec2 p) const;
  Vec2 LocalToWorld(Vec2 p) const;
  Affine WorldTransform() const;  // local -> layer space

  void SetActive(bool active);
  bool ActiveSelf() const { return active_; }
  // Kept up to date by every change of an active flag, a parent or a destruction in the tree:
  // the engine asks it of every component at every step.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }

  // Destroyed at the end of the frame; from now on it is inactive and not found by name.
  void Destroy();
  bool IsDestroyed() const { return destroyed_; }

  Picture& AddPicture(std::string resource = {});
  Picture* GetPicture() { return picture_ ? &*picture_ : nullptr; }
  const Picture* GetPicture() const { return picture_ ? &*picture_ : nullptr; }
  Label& AddLabel(std::string text = {});
  Label* GetLabel() { return label_ ? &*label_ : nullptr; }
  const Label* GetLabel() const { return label_ ? &*label_ : nullptr; }
  Button& AddButton(std::function<void()> onClick = {});
  Button* GetButton() { return button_ ? &*button_ : nullptr; }
  const Button* GetButton() const { return button_ ? &*button_ : nullptr; }
  InputField& AddInputField();
  InputField* GetInputField() { return input_ ? &*input_ : nullptr; }
  const InputField* GetInputField() const { return input_ ? &*input_ : nullptr; }

  // The area that takes pointer events, in local units. Without one, a button or input field
  // uses its picture's rectangle; an object with neither takes no pointer events. An object with
  // a hit area but no handler swallows the event (a popup blocks what lies behind it).
  std::optional<Rect> HitArea;
  std::optional<Rect> EffectiveHitArea() const;

  // Animation (host/animation.h) restarted whenever the object becomes active.
  std::string AutoPlayAnimation;

  // Components: constructed, attached, then Awake() runs at once.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Expires when the object is destroyed (timers and tweens bound to it check this).
  std::weak_ptr<void> Lifetime() const { return life_; }

 private:
  friend class Engine;
  friend class Scene;
  Object(Engine* engine, std::string name, Object* parent, Layer layer);
  void Attach(std::unique_ptr<Component> c);
  void NotifyActive(bool nowActive);
  // Recomputes the cached hierarchy flag of this object and its subtree from the flags above.
  void RefreshActiveInHierarchy();

  Engine* engine_;
  std::string name_;
  Object* parent_;
  Layer layer_;
  bool active_ = true;
  bool destroyed_ = false;
  bool activeInHierarchy_ = true;  // active_ and not destroyed_ here and in every ancestor
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::optional<Picture> picture_;
  std::optional<Label> label_;
  std::optional<Button> button_;
  std::optional<InputField> input_;
  std::shared_ptr<char> life_ = std::make_shared<char>();
};

}  // namespace host
