#include "match/guide_view.h"

#include <algorithm>

#include "host/object.h"
#include "physics/pool.h"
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

// A predicted path stops where its ball would meet the cushion: it never runs over the rail or off
// the table. `start` is where the line begins (its picture is centred half way along it).
CGuidePicture ClipToCushion(const CGuide& g, CGuidePicture p, const CVector3& start) {
  CVector3 half = p.Position - start;
  half.z = 0.0;
  const double length = 2.0 * half.magnitude();
  if (!(length > 1e-9)) return p;
  const CVector3 dir = half.normalized();
  CVector3 from = start;
  from.z = 0.0;
  // The cushion faces and, where the offset faces leave a gap at a jaw, the outline's corners.
  const CRay ray(from, dir);
  double d = g.ColliseLine(ray);
  const double corner = g.ColliseCorner(ray);
  if (corner > 0.0 && (d <= 0.0 || corner < d)) d = corner;
  if (d > 0.0 && d < length) {
    const double z = p.Position.z;
    p.Position = from + dir * (d * 0.5);
    p.Position.z = z;
    p.Size.x = d / 5.0;
  }
  return p;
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
    // A path of no length (a dead-straight hit stops the cue ball) has nothing to show.
    const bool shown = g.IsShown(p) && (!line || p.Size.x * 5.0 > 1e-4);
    if (shown) {
      if (line) PlaceLine(*o, p);
      else PlacePoint(*o, p);
    }
    o->SetActive(shown);
  };
  apply(ghost_, g.Ghost, false);
  apply(aim1_, g.ObjectAim1, true);
  apply(aim2_, ClipToCushion(g, g.ObjectAim2, g.Ghost.Position), true);
  const bool hit = g.ObjectTable && g.HitBallId > 0 && g.HitBallId < static_cast<int>(g.ObjectTable->BallList.size());
  for (int i = 0; i < 8; ++i) {
    const CGuidePicture& line = g.ObjectAim3[static_cast<std::size_t>(i)];
    const bool mine = hit && g.HitBallId % 8 == i;
    apply(aim3_[static_cast<std::size_t>(i)],
          mine ? ClipToCushion(g, line, g.ObjectTable->BallList[static_cast<std::size_t>(g.HitBallId)].Position) : line, true);
  }
  apply(aim4_, g.ObjectAim4, false);
}

}  // namespace match
