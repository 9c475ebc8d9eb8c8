/*
 * Decides whether a frame is worth painting. DrawSignature boils the camera and the draw list down
 * to one number by feeding their values, in a fixed order, to a running hash; RedrawGate compares
 * that number with the previous frame's and keeps count of drawn and skipped frames. Something
 * newly drawn must also be hashed here, or its changes wait for the idle redraw.
 */
#include "host/redraw.h"

#include <cstring>
#include <string>

#include "host/engine.h"
#include "host/object.h"

namespace host {

namespace {

// FNV-1a over the bytes fed in: cheap, and a collision costs at most one frame until the idle
// redraw.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <class T>
  void Value(const T& v) {
    // Hashes the raw bytes, so T must be a plain type without padding or pointers.
    Bytes(&v, sizeof v);
  }
  void Text(const std::string& s) {
    // The length goes first so that "ab", "c" and "a", "bc" feed different bytes.
    Value(s.size());
    Bytes(s.data(), s.size());
  }
  void Float(float f) { Value(f); }
  void Colour(const Color& c) {
    Float(c.r), Float(c.g), Float(c.b), Float(c.a);
  }
};

}  // namespace

std::uint64_t DrawSignature(const Engine& engine, const std::vector<Object*>& drawList, std::uint64_t extra) {
  Hasher h;
  h.Value(extra);
  const Camera cam = engine.CurrentCamera();
  h.Float(cam.Center.x), h.Float(cam.Center.y), h.Float(cam.HalfHeight), h.Float(cam.Screen.x), h.Float(cam.Screen.y);
  h.Value(drawList.size());
  for (const Object* o : drawList) {
    const Affine m = o->WorldTransform();
    h.Value(static_cast<int>(o->GetLayer()));
    h.Float(m.a), h.Float(m.b), h.Float(m.c), h.Float(m.d), h.Float(m.tx), h.Float(m.ty);
    h.Float(o->WorldAlpha());
    if (const Picture* p = o->GetPicture()) {
      h.Value('p');
      h.Text(p->Resource);
      h.Colour(p->Tint);
      h.Float(p->Size.x), h.Float(p->Size.y), h.Float(p->Pivot.x), h.Float(p->Pivot.y);
      h.Value(static_cast<int>(p->Fill));
      // The rounded amount is hashed: 0.501 and 0.5 both give 60/120, hence no redraw.
      h.Float(p->Fill == FillMethod::None ? 1.0f : DrawnFillAmount(p->FillAmount));
      h.Value(p->Visible);
    }
    if (const Label* l = o->GetLabel()) {
      h.Value('l');
      h.Text(l->Text);
      h.Float(l->FontSize);
      h.Colour(l->Tint);
      h.Value(static_cast<int>(l->Alignment));
      h.Value(l->Visible);
      h.Float(l->WrapWidth);
    }
    if (const InputField* in = o->GetInputField()) {
      h.Value('i');
      h.Text(in->Text);
      h.Text(in->Placeholder);
      if (const auto area = o->EffectiveHitArea()) h.Float(area->x), h.Float(area->y), h.Float(area->w), h.Float(area->h);
    }
  }
  return h.h;
}

bool RedrawGate::ShouldDraw(std::uint64_t signature) {
  // With idleFrames_ at 30, 29 unchanged frames are skipped and the 30th is drawn.
  const bool draw = forced_ || signature != last_ || sinceDraw_ + 1 >= idleFrames_;
  forced_ = false;
  last_ = signature;
  if (draw) {
    sinceDraw_ = 0;
    ++drawn_;
  } else {
    ++sinceDraw_;
    ++skipped_;
  }
  return draw;
}

}  // namespace host
