// The headless back end: no window, no sound. Records everything shown and played so tests (and
// --headless runs) can inspect it.
#pragma once
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/backend.h"

namespace host {

class HeadlessBackend : public Backend {
 public:
  struct PlayedClip {
    std::string Clip;
    float Volume = 0;
  };
  std::vector<PlayedClip> Clips;        // one-shot clips in play order
  std::vector<MusicState> MusicStarts;  // every PlayMusic call
  MusicState Music;                     // the music source now
  int Vibrations = 0;
  bool ScreenSleepAllowed = true;
  std::vector<std::string> OpenedUrls;
  std::vector<std::string> Preloaded;
  long long Frames = 0;                 // frames rendered
  // When true, OpenUrl also starts the system's opener (the game under --headless does not).
  bool SpawnOpener = false;

  const char* Name() const override { return "headless"; }
  bool PollEvents(Engine&) override { return true; }
  void Render(Engine&) override { ++Frames; }
  void Preload(const std::string& r) override { Preloaded.push_back(r); }
  void PlayClip(const std::string& clip, float volume) override { Clips.push_back({clip, volume}); }
  void PlayMusic(const std::string& clip, float volume, bool loop) override {
    Music = {clip, volume, loop, true};
    MusicStarts.push_back(Music);
  }
  void StopMusic() override { Music.Playing = false; }
  void SetMusicVolume(float v) override { Music.Volume = v; }
  void Vibrate() override { ++Vibrations; }
  void SetScreenSleep(bool allow) override { ScreenSleepAllowed = allow; }
  bool OpenUrl(const std::string& url) override {
    OpenedUrls.push_back(url);
    return SpawnOpener ? SpawnUrlOpener(url) : true;
  }
};

}  // namespace host
