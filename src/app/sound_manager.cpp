/*
 * Plays effects and looped music through the host, scaled by volumes held here and mirrored in the
 * settings. Awake decides which instance stays and loads the stored values; after that the setters
 * change the field and the setting together, and playback reads the fields.
 */
#include "app/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "host/audio.h"
#include "host/log.h"
#include "host/object.h"
#include "host/scene.h"
#include "host/settings.h"
#include "host/system.h"

namespace {

// The settings file can be edited by hand: anything but a number in 0..1 is brought into range.
float Volume01(double v) {
  // Tested before the clamp because a NaN would pass through it; infinity therefore becomes 0 too,
  // not 1.
  if (!std::isfinite(v)) return 0.0f;
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

}  // namespace

std::string_view SoundManager::ClipName(ESfx Clip) { return SfxClipName(Clip); }

std::array<std::string, SoundManager::CLIP_COUNT> SoundManager::DefaultClips() {
  std::array<std::string, CLIP_COUNT> clips;
  for (std::size_t i = 0; i < clips.size(); ++i) clips[i] = std::string(SFX_CLIP_NAMES[i]);
  return clips;
}

void SoundManager::Awake() {
  if (!TryRegisterInstance(this)) {
    GetObject().Destroy();  // the start scene entered again: the first one stays
    return;
  }
  soundLink_.Register(this);
  host::DontDestroyOnLoad(GetObject());

  auto& s = host::Settings();
  MusicVolume = Volume01(s.GetFloat(KEY_VOLUME_MUSIC, DEFAULT_VOLUME));
  SoundVolume = Volume01(s.GetFloat(KEY_VOLUME_SOUND, DEFAULT_VOLUME));
  VibrateVolume = s.GetInt(KEY_VIBRATE, DEFAULT_VIBRATE);
}

// Reached from both OnDestroy and the destructor, so the link is dropped whichever way the
// component ends.
void SoundManager::Unregister() {
  soundLink_.Reset();
}

void SoundManager::OnDestroy() { Unregister(); }

SoundManager::~SoundManager() { Unregister(); }

void SoundManager::PlaySingle(ESfx Clip, double Volume) {
  auto i = static_cast<std::size_t>(Clip);
  // A negative value turns into a huge index in the unsigned cast, so this one bound rejects both
  // ends.
  if (i >= Clips.size() || Clips[i].empty()) return;
  // NaN compares false both ways: treat it as silence rather than let it through the clamp.
  double factor = std::isfinite(Volume) ? std::clamp(Volume, 0.0, 1.0) : 0.0;
  // With SoundVolume 0.5, a Volume of 0.4 plays at 0.2 and a Volume of 3 at 0.5.
  host::PlayClip(Clips[i], static_cast<float>(SoundVolume * factor));
}

void SoundManager::PlaySoundButton() { PlaySingle(ESfx::SfxButton); }

void SoundManager::PlayMusic(int Type) {
  StopMusic();
  PlayManyLoop(Type != 0 ? ESfx::SfxMatching : ESfx::SfxMusicHome, MusicVolume);
}

void SoundManager::PlayManyLoop(ESfx Clip, float Volume) {
  auto i = static_cast<std::size_t>(Clip);
  if (i >= Clips.size() || Clips[i].empty()) return;
  host::PlayMusic(Clips[i], Volume01(Volume), true);
}

void SoundManager::StopMusic() { host::StopMusic(); }

void SoundManager::SetVolumeMusic(float Volume) {
  MusicVolume = Volume01(Volume);
  // Music already playing has to be told; effects read SoundVolume at each play, so SetVolumeSound
  // needs no such call.
  host::SetMusicVolume(MusicVolume);
  host::Settings().SetFloat(KEY_VOLUME_MUSIC, MusicVolume);
}

void SoundManager::SetVolumeSound(float Volume) {
  SoundVolume = Volume01(Volume);
  host::Settings().SetFloat(KEY_VOLUME_SOUND, SoundVolume);
}

void SoundManager::SetVibrate(int Vibrate) {
  VibrateVolume = Vibrate;
  host::Settings().SetInt(KEY_VIBRATE, Vibrate);
}

void SoundManager::Vibrate() {
  if (VibrateVolume > 0) host::Vibrate();
}
