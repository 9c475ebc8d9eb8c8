// Sound: one-shot clips by name at a volume (fire and forget, they mix) and one looping music
// source. Clips are resource names synthesised by the back end ("SfxBall", "SfxMusicHome").
#pragma once
#include <string>
#include <string_view>

namespace host {

// volume 0..1 (clamped). Traced with --trace-ui.
void PlayClip(std::string_view clip, float volume);

// The music source plays one clip at a time; Play replaces what it played.
void PlayMusic(std::string_view clip, float volume, bool loop = true);
void StopMusic();
void SetMusicVolume(float volume);

struct MusicState {
  std::string Clip;  // "" when stopped
  float Volume = 0;
  bool Loop = false;
  bool Playing = false;
};
MusicState GetMusicState();

}  // namespace host
