#include "match/guide_view.h"

#include <algorithm>

#include "host/object.h"
#include "match/pictures.h"

namespace match {

namespace pic = pictures;

namespace {

host::Object& AddPart(host::Object& parent, const std::string& name, const std::string& resource, float w, float h) {
  host::Object& o = parent.AddChild(name);
  host::Picture& p = o.AddPicture(resource);
  p.Size = {w, h};
  o.SetActive(false);
  return o;
}

// A line picture: the guide's size is in line units (a length of s spans 5 s table units); the
// thickness is given in table units.
void PlaceLine(host::Object& o, const CGuidePicture& p) {
  o.Position = {static_cast<float>(p.Position.x), static_cast<float>(p.Position.y), static_cast<float>(p.Position.z)};
  o.Rotation = static_cast<float>(p.Rotation);
  if (host::Picture* pic = o.GetPicture()) {
    // A ghost ball closer than one diameter to the cue ball (against a cushion) has no gap to fill.
    pic->Size = {std::max(0.0f, static_cast<float>(p.Size.x * 5.0)), std::max(0.0f, static_cast<float>(p.Size.y))};
  }
}

void PlacePoint(host::Object& o, const CGuidePicture& p) {
  o.Position = {static_cast<float>(p.Position.x), static_cast<float>(p.Position.y), static_cast<float>(p.Position.z)};
}

}  // namespace

GuideView::GuideView() { guide_.View = this; }

void GuideView::Awake() {
  guideLink_.Register(&guide_);
  host::Object& root = GetObject();
  aim1_ = &AddPart(root, "Aim1", pic::kLine, 1, 0.1f);
  aim2_ = &AddPart(root, "Aim2", pic::kLine, 1, 0.2f);
  for (int i = 0; i < 8; ++i) aim3_[static_cast<std::size_t>(i)] = &AddPart(root, "Aim3_" + std::to_string(i), pic::GuideLine(i), 1, 0.2f);
  ghost_ = &AddPart(root, "Ghost", pic::kGhost, pic::kGhostSize, pic::kGhostSize);
  aim4_ = &AddPart(root, "Aim4", pic::kWrong, pic::kWrongSize, pic::kWrongSize);
}

void GuideView::FixedUpdate(float) { guide_.FixedUpdate(); }

void GuideView::OnGuideChanged(const CGuide& g) {
  if (!ghost_) return;
  auto apply = [&g](host::Object* o, const CGuidePicture& p, bool line) {
    const bool shown = g.IsShown(p);
    if (shown) {
      if (line) PlaceLine(*o, p);
      else PlacePoint(*o, p);
    }
    o->SetActive(shown);
  };
  apply(ghost_, g.Ghost, false);
  apply(aim1_, g.ObjectAim1, true);
  apply(aim2_, g.ObjectAim2, true);
  for (int i = 0; i < 8; ++i) apply(aim3_[static_cast<std::size_t>(i)], g.ObjectAim3[static_cast<std::size_t>(i)], true);
  apply(aim4_, g.ObjectAim4, false);
}

}  // namespace match
