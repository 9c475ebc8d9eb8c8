// The process-wide owner of music, sound effects and vibration, and of the three user settings
// that govern them ("VolumeMusic", "VolumeSound", "Vibrate"). Created in the start scene; it
// survives scene loads and is reached as SoundManager::Instance (or model::ISoundManager::Instance from
// the layers below the app).
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "host/component.h"
#include "model/app_links.h"

class SoundManager : public host::Component,
                     public model::ISoundManager,
                     public host::HasInstance<SoundManager> {
 public:
  // Both bases have an Instance: the app's own name is the sound manager itself.
  using host::HasInstance<SoundManager>::Instance;

  static constexpr int CLIP_COUNT = static_cast<int>(ESfx::SfxClock) + 1;
  // The stored settings and their defaults on a fresh install.
  static constexpr const char* KEY_VOLUME_MUSIC = "VolumeMusic";
  static constexpr const char* KEY_VOLUME_SOUND = "VolumeSound";
  static constexpr const char* KEY_VIBRATE = "Vibrate";
  static constexpr float DEFAULT_VOLUME = 0.5f;
  static constexpr int DEFAULT_VIBRATE = 1;

  float MusicVolume = DEFAULT_VOLUME;  // 0..1
  float SoundVolume = DEFAULT_VOLUME;  // 0..1
  int VibrateVolume = DEFAULT_VIBRATE;  // > 0: vibration on
  // The clip resource of each roster entry (index = ESfx); an empty name is an unset clip and
  // plays nothing. By default every entry names the clip synthesised under the roster name.
  std::array<std::string, CLIP_COUNT> Clips = DefaultClips();

  // The resource name of a roster entry ("SfxBall", ...); "" for a value outside the roster.
  static std::string_view ClipName(ESfx Clip);
  static std::array<std::string, CLIP_COUNT> DefaultClips();

  // A second sound manager (the start scene entered again) destroys its own object; the first
  // one registers itself, survives scene loads and reads the stored settings.
  void Awake() override;
  void OnDestroy() override;
  ~SoundManager() override;

  // One-shot effect at SoundVolume x Volume; the factor is capped at 1 (a harder impact is no
  // louder than the clip itself) and a negative or non-number factor is silence.
  void PlaySingle(ESfx Clip, double Volume = 1.0) override;
  void PlaySoundButton() override;
  // Stops the music, then loops the home music (Type 0) or the matchmaking music (any other
  // Type) at MusicVolume: with music switched off it keeps silent on every screen.
  void PlayMusic(int Type) override;
  // Loops the clip on the music source at the volume, from the start; an unset clip does nothing.
  void PlayManyLoop(ESfx Clip, float Volume);
  void StopMusic() override;
  // Each takes effect at once and is stored for the next run. Volumes are clamped to 0..1.
  void SetVolumeMusic(float Volume);
  void SetVolumeSound(float Volume);
  void SetVibrate(int Vibrate);
  // Vibrates the device once if vibration is on.
  void Vibrate() override;
  // The turn clock has no sound of its own beyond SfxClock: nothing to start or stop.
  void PlayTimerSound() {}
  void StopTimerSound() {}

 private:
  void Unregister();
  core::Registration<model::ISoundManager> soundLink_;
};
