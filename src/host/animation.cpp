/*
 * Stores named clips and plays them on objects, one per object. RegisterAnimation sorts keys and
 * events by time, which Sample relies on; PlayAnimation adds or replaces an entry in the engine's
 * list, and RunAnimations advances the entries, writes the sampled values and then calls the
 * events that were passed. Stopping only empties an entry's clip, and the sweep at the end of
 * RunAnimations erases it, so the list does not shrink under a running callback.
 */
#include "host/animation.h"

#include <algorithm>
#include <cmath>

#include "host/engine_impl.h"
#include "host/log.h"
#include "host/object.h"

namespace host {

namespace {

float Sample(const std::vector<Keyframe>& keys, float t) {
  if (keys.empty()) return 0;
  if (t <= keys.front().Time) return keys.front().Value;
  if (t >= keys.back().Time) return keys.back().Value;
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].Time) {
      float span = keys[i].Time - keys[i - 1].Time;
      float f = span > 0 ? (t - keys[i - 1].Time) / span : 1;
      return keys[i - 1].Value + (keys[i].Value - keys[i - 1].Value) * f;
    }
  return keys.back().Value;
}

void ApplyTracks(Object& root, const AnimationClip& clip, float t) {
  for (const auto& track : clip.Tracks) {
    Object* o = track.Path.empty() ? &root : root.Find(track.Path);
    if (!o || track.Keys.empty()) continue;
    float v = Sample(track.Keys, t);
    switch (track.Property) {
      case AnimProperty::PositionX: o->Position.x = v; break;
      case AnimProperty::PositionY: o->Position.y = v; break;
      case AnimProperty::Rotation: o->Rotation = v; break;
      case AnimProperty::ScaleX: o->Scale.x = v; break;
      case AnimProperty::ScaleY: o->Scale.y = v; break;
      case AnimProperty::Alpha: o->Alpha = std::clamp(v, 0.0f, 1.0f); break;
      case AnimProperty::FillAmount:
        if (Picture* p = o->GetPicture()) p->FillAmount = std::clamp(v, 0.0f, 1.0f);
        break;
    }
  }
}

}  // namespace

void RegisterAnimation(std::string name, AnimationClip clip) {
  Engine* e = Engine::Current();
  if (!e) return;
  // The negated test also catches NaN. A clip of length 0 runs for one step, fires its events at
  // time 0 and ends.
  if (!(clip.Length > 0) || !std::isfinite(clip.Length)) clip.Length = 0;
  for (auto& tr : clip.Tracks)
    std::stable_sort(tr.Keys.begin(), tr.Keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.Time < b.Time; });
  std::stable_sort(clip.Events.begin(), clip.Events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.Time < b.Time; });
  // Reusing a name replaces the clip for later plays; an object already playing holds the old one
  // through its shared pointer.
  e->Internal().clips[std::move(name)] = std::make_shared<const AnimationClip>(std::move(clip));
}

bool PlayAnimation(Object& object, std::string_view name) {
  Engine* e = Engine::Current();
  if (!e) return false;
  auto& m = e->Internal();
  auto it = m.clips.find(name);
  if (it == m.clips.end()) {
    Log("Animation: no animation named " + std::string(name));
    return false;
  }
  Engine::Impl::PlayingClip pc{&object, object.Lifetime(), std::string(name), it->second, 0};
  // The starting pose shows at once; events at time 0 wait for RunAnimations.
  ApplyTracks(object, *pc.clip, 0);
  // The lifetime test matters because a new object may have the address of a destroyed one.
  for (auto& a : m.anims)
    if (a.obj == &object && !a.life.expired()) {
      a = std::move(pc);
      return true;
    }
  m.anims.push_back(std::move(pc));
  return true;
}

void StopAnimation(Object& object) {
  Engine* e = Engine::Current();
  if (!e) return;
  for (auto& a : e->Internal().anims)
    if (a.obj == &object) a.clip.reset();
}

std::string PlayingAnimation(const Object& object) {
  Engine* e = Engine::Current();
  if (!e) return {};
  for (auto& a : e->Internal().anims)
    if (a.obj == &object && a.clip && !a.life.expired()) return a.name;
  return {};
}

void Engine::Impl::RunAnimations(float dt) {
  // Entries added by callbacks lie past n and start on the next run.
  std::size_t n = anims.size();
  for (std::size_t i = 0; i < n && i < anims.size(); ++i) {
    if (anims[i].life.expired() || !anims[i].clip) {
      anims[i].clip.reset();
      continue;
    }
    auto clip = anims[i].clip;  // keeps the clip alive while its events run
    Object* obj = anims[i].obj;
    if (!obj->ActiveInHierarchy()) continue;  // paused while hidden
    float before = anims[i].t;
    float after = before + dt;
    bool ended = false;
    std::vector<const AnimationEvent*> fire;
    auto collect = [&](float a, float b) {  // events in (a, b], plus one at 0 on the first frame
      for (const auto& ev : clip->Events)
        if ((ev.Time > a || (a == 0 && ev.Time == 0 && before == 0)) && ev.Time <= b) fire.push_back(&ev);
    };
    if (clip->Length <= 0) {
      collect(-1, 0);
      after = 0;
      ended = true;
    } else if (after >= clip->Length) {
      collect(before, clip->Length);
      if (clip->Loop) {
        // With length 1, before 0.9 and dt 0.2, the first collect covers 0.9 to 1 and the second
        // covers the start up to 0.1. Landing exactly on 0 leaves events at 0 to the next run.
        after = std::fmod(after, clip->Length);
        if (after > 0) collect(-1, after);
      } else {
        after = clip->Length;
        ended = true;
      }
    } else {
      collect(before, after);
    }
    anims[i].t = after;
    ApplyTracks(*obj, *clip, after);
    // Must come before the events: a callback may start a new clip in this same entry, and a later
    // reset would remove it.
    if (ended) anims[i].clip.reset();
    // Copied out because a callback that starts an animation may reallocate the list. If a
    // callback destroys the object, the remaining events are dropped.
    std::weak_ptr<void> life = anims[i].life;
    for (const AnimationEvent* ev : fire) {
      if (life.expired()) break;
      if (ev->Fn) ev->Fn(*obj);
    }
  }
  anims.erase(std::remove_if(anims.begin(), anims.end(),
                             [](const PlayingClip& a) { return !a.clip || a.life.expired(); }),
              anims.end());
}

}  // namespace host
