// Animations started by name: registered clips of keyframed object properties and timed
// callbacks ("Tutorial Finger Show", "Board Place a Bet Loop"). One clip plays per object; a
// new one replaces it. Advanced after the frame's Update calls.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Object;

enum class AnimProperty { PositionX, PositionY, Rotation, ScaleX, ScaleY, Alpha, FillAmount };

struct Keyframe {
  float Time = 0;
  float Value = 0;
};

struct AnimationTrack {
  std::string Path;  // child of the animated object ("" for the object itself)
  AnimProperty Property = AnimProperty::Alpha;
  std::vector<Keyframe> Keys;  // sorted by time; linear between keys
};

struct AnimationEvent {
  float Time = 0;
  std::function<void(Object&)> Fn;  // gets the animated object
};

struct AnimationClip {
  float Length = 1;
  bool Loop = false;
  std::vector<AnimationTrack> Tracks;
  std::vector<AnimationEvent> Events;
};

void RegisterAnimation(std::string name, AnimationClip clip);
// False (and one log line) for an unknown name.
bool PlayAnimation(Object& object, std::string_view name);
void StopAnimation(Object& object);
// The clip playing on the object, or "" when none.
std::string PlayingAnimation(const Object& object);

}  // namespace host
