/*
 * Objects own their children and keep a plain pointer to their parent. Transforms and opacity are
 * computed on demand by walking to the root, while the active-in-hierarchy flag is cached and
 * pushed down the tree. SetActive, SetParent and Destroy share one order: note the old state,
 * change the tree, refresh the flags, then run the component hooks if the state differs. Destroy
 * only marks an object and tells the engine, so pointers to it outlive the call.
 */
#include "host/object.h"

#include <cmath>
#include <limits>

#include "host/animation.h"
#include "host/component.h"
#include "host/engine.h"
#include "host/engine_impl.h"

namespace host {

namespace {

// Scales, then rotates, then translates. With Rotation 90 and Scale {2, 1} the point (1, 0) lands
// at Position + (0, 2).
Affine LocalMatrix(const Object& o) {
  float r = o.Rotation * 3.14159265358979f / 180.0f;
  float cs = std::cos(r), sn = std::sin(r);
  return {cs * o.Scale.x, sn * o.Scale.x, -sn * o.Scale.y, cs * o.Scale.y, o.Position.x,
          o.Position.y};
}

}  // namespace

Object::Object(Engine* engine, std::string name, Object* parent, Layer layer)
    : engine_(engine), name_(std::move(name)), parent_(parent), layer_(layer),
      activeInHierarchy_(!parent || parent->activeInHierarchy_) {}

Object::~Object() {
  // Components go first (their destructors may still look at the object), then the children.
  for (auto& c : components_)
    if (engine_) engine_->Unregister(*c);
  // Cleared by hand while the other members still exist: left to member destruction, life_, the
  // button and the picture would be gone before the components' destructors ran.
  components_.clear();
  children_.clear();
}

Layer Object::GetLayer() const { return layer_; }

Object& Object::AddChild(std::string name) {
  // The private constructor rules out make_unique. A growing vector moves only the pointers, so
  // references returned earlier stay valid.
  children_.push_back(std::unique_ptr<Object>(new Object(engine_, std::move(name), this, layer_)));
  return *children_.back();
}

// Empty parts are skipped, so "a//b/" finds the same object as "a/b", and an empty path returns
// this object. The first sibling with a matching name is taken without backtracking: "x/y" fails
// if the first x has no y, even if a second x has one.
Object* Object::Find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Object* next = nullptr;
    for (auto& ch : cur->children_)
      if (!ch->destroyed_ && ch->name_ == part) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Object*>(cur);
}

// A child's whole subtree is searched before its next sibling; this object itself is not tested.
Object* Object::FindDeep(std::string_view name) const {
  for (auto& ch : children_) {
    if (ch->destroyed_) continue;
    if (ch->name_ == name) return ch.get();
    if (auto* f = ch->FindDeep(name)) return f;
  }
  return nullptr;
}

void Object::SetParent(Object& parent) {
  // A root has no parent's list to be taken from, so it cannot be moved.
  if (&parent == this || !parent_ || parent_ == &parent) return;
  for (const Object* p = &parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  bool wasActive = ActiveInHierarchy();
  std::unique_ptr<Object> self;
  auto& siblings = parent_->children_;
  for (auto it = siblings.begin(); it != siblings.end(); ++it)
    if (it->get() == this) {
      // Ownership is taken out first; erasing the slot while it still held the pointer would
      // delete this object.
      self = std::move(*it);
      siblings.erase(it);
      break;
    }
  if (!self) return;
  parent_ = &parent;
  // The layer follows the new parent for the whole subtree.
  std::vector<Object*> stack{this};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->layer_ = parent.layer_;
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
  // Added last, so it is drawn above its new siblings at equal depth.
  parent.children_.push_back(std::move(self));
  RefreshActiveInHierarchy();
  bool nowActive = ActiveInHierarchy();
  if (wasActive != nowActive) NotifyActive(nowActive);
}

std::string Object::Path() const {
  if (!parent_) return name_;
  std::string p = parent_->Path();
  // A parent with an empty path adds no leading slash.
  return p.empty() ? name_ : p + "/" + name_;
}

Affine Object::WorldTransform() const {
  Affine m = LocalMatrix(*this);
  // The order runs from the inside out: a child at (10, 0) under a parent at (100, 0) with scale 2
  // has its origin at (120, 0).
  for (const Object* p = parent_; p; p = p->parent_) m = m.Then(LocalMatrix(*p));
  return m;
}

Vec2 Object::LocalToWorld(Vec2 p) const { return WorldTransform().Apply(p); }

Vec2 Object::WorldToLocal(Vec2 p) const {
  Affine m = WorldTransform();
  float det = m.a * m.d - m.b * m.c;
  // A zero scale cannot be inverted; the NaN result makes SetWorldPosition leave the position
  // alone.
  if (det == 0 || !std::isfinite(det)) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan};
  }
  float x = p.x - m.tx, y = p.y - m.ty;
  // Inverse of the 2x2 part. For a transform at (100, 0) with scale 2, the point (120, 0) gives x
  // = 20 and det = 4, so 2 * 20 / 4 = 10.
  return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
}

Vec3 Object::WorldPosition() const {
  // Only the parent's transform applies, since an object's own rotation and scale do not move its
  // origin.
  Vec2 xy = parent_ ? parent_->LocalToWorld({Position.x, Position.y})
                    : Vec2{Position.x, Position.y};
  float z = Position.z;
  // Depths are summed without scaling: -1 under a parent at 3 gives 2.
  for (const Object* p = parent_; p; p = p->parent_) z += p->Position.z;
  return {xy.x, xy.y, z};
}

void Object::SetWorldPosition(Vec3 w) {
  Vec2 xy = parent_ ? parent_->WorldToLocal({w.x, w.y}) : Vec2{w.x, w.y};
  if (!std::isfinite(xy.x) || !std::isfinite(xy.y)) return;
  float z = w.z;
  for (const Object* p = parent_; p; p = p->parent_) z -= p->Position.z;
  Position = {xy.x, xy.y, z};
}

float Object::WorldAlpha() const {
  float a = Alpha;
  for (const Object* p = parent_; p; p = p->parent_) a *= p->Alpha;
  return a;
}

void Object::RefreshActiveInHierarchy() {
  const bool now = active_ && !destroyed_ && (!parent_ || parent_->activeInHierarchy_);
  // Each flag depends only on its own object's flags and its parent's: an unchanged flag leaves
  // the subtree as it is.
  if (now == activeInHierarchy_) return;
  // Set before the recursion, because the children read it.
  activeInHierarchy_ = now;
  for (auto& ch : children_) ch->RefreshActiveInHierarchy();
}

void Object::SetActive(bool active) {
  if (active_ == active || destroyed_) return;
  bool was = ActiveInHierarchy();
  active_ = active;
  // The flags change now, before any hook runs: a hook sees the tree as it is.
  RefreshActiveInHierarchy();
  bool now = ActiveInHierarchy();
  // Activating an object below an inactive ancestor only records the flag; its hooks run when that
  // ancestor becomes active.
  if (was != now) NotifyActive(now);
}

void Object::NotifyActive(bool nowActive) {
  // Components may change the tree from their hooks; walk a snapshot.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // Fetched by index on each pass, since a hook that attaches a component may move the vector's
    // storage.
    Component* c = components_[i].get();
    if (!c->Enabled) continue;
    if (nowActive)
      c->OnEnable();
    else
      c->OnDisable();
  }
  // Starts after this object's own hooks and before those of its children.
  if (nowActive && !AutoPlayAnimation.empty() && engine_) PlayAnimation(*this, AutoPlayAnimation);
  std::vector<Object*> kids;
  for (auto& ch : children_) kids.push_back(ch.get());
  // Children switched off themselves are skipped: their state in the hierarchy did not change.
  for (Object* ch : kids)
    if (ch->active_ && !ch->destroyed_) ch->NotifyActive(nowActive);
}

void Object::Destroy() {
  if (destroyed_ || !parent_) return;  // roots belong to the engine
  bool was = ActiveInHierarchy();
  // Set before the refresh, which reads it to turn the subtree inactive.
  destroyed_ = true;
  RefreshActiveInHierarchy();
  if (was) NotifyActive(false);
  if (engine_) engine_->Internal().anyDestroyed = true;
}

Picture& Object::AddPicture(std::string resource) {
  // A second call keeps the size, tint and pivot and replaces only the resource; AddLabel and
  // AddButton likewise replace only the text or callback.
  if (!picture_) picture_.emplace();
  picture_->Resource = std::move(resource);
  return *picture_;
}

Label& Object::AddLabel(std::string text) {
  if (!label_) label_.emplace();
  label_->Text = std::move(text);
  return *label_;
}

Button& Object::AddButton(std::function<void()> onClick) {
  if (!button_) button_.emplace();
  button_->OnClick = std::move(onClick);
  return *button_;
}

InputField& Object::AddInputField() {
  if (!input_) input_.emplace();
  return *input_;
}

std::optional<Rect> Object::EffectiveHitArea() const {
  if (HitArea) return HitArea;
  if (!button_ && !input_) return std::nullopt;
  // A 200x50 picture with a centred pivot gives {-100, -25, 200, 50}. A picture without a positive
  // size falls through to the label.
  if (picture_ && picture_->Size.x > 0 && picture_->Size.y > 0)
    return Rect{-picture_->Pivot.x * picture_->Size.x, -picture_->Pivot.y * picture_->Size.y,
                picture_->Size.x, picture_->Size.y};
  if (label_) {
    // Rough text box: the back end draws about 0.6 em per character.
    float w = label_->FontSize * 0.6f * static_cast<float>(label_->Text.size());
    // "Play" at size 24 gives 57.6 by 28.8. The length counts bytes, so non-ASCII text gets a
    // wider box.
    float h = label_->FontSize * 1.2f;
    float x = label_->Alignment == Align::Left ? 0 : label_->Alignment == Align::Right ? -w : -w / 2;
    return Rect{x, -h / 2, w, h};
  }
  return std::nullopt;
}

void Object::Attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  // The owner is set and the component registered before Awake, so Awake can already use both.
  // OnEnable is skipped while the component is disabled or the object inactive.
  if (engine_) engine_->Register(*raw);
  raw->Awake();
  if (raw->Enabled && ActiveInHierarchy()) raw->OnEnable();
}

void TearDown(Object& root) {
  // The list grows while it is walked, level by level: root A with children B and C, and D under
  // B, gives A, B, C, D. Parents thus get OnDestroy before their descendants, and nothing is freed
  // here.
  std::vector<Object*> order{&root};
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t k = 0; k < order[i]->ChildCount(); ++k) order.push_back(&order[i]->Child(k));
  for (Object* o : order)
    for (std::size_t i = 0; i < o->Components().size(); ++i) {
      Component* c = o->Components()[i].get();
      c->OnDestroy();
    }
}

}  // namespace host
