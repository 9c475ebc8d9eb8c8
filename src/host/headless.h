// The headless back end: no window, no sound. Records what was played and opened so tests can
// inspect it. `rackmoor --headless` runs until stopped, so each record keeps only its most recent
// kRecordLimit entries (the oldest half goes when it is full): memory stays flat however long it
// runs, and a test sees everything it played unless it plays thousands of clips.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/backend.h"

namespace host {

class HeadlessBackend : public Backend {
 public:
  static constexpr std::size_t kRecordLimit = 4096;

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
  void Preload(const std::string& r) override { Record(Preloaded, r); }
  void PlayClip(const std::string& clip, float volume) override { Record(Clips, PlayedClip{clip, volume}); }
  void PlayMusic(const std::string& clip, float volume, bool loop) override {
    Music = {clip, volume, loop, true};
    Record(MusicStarts, Music);
  }
  void StopMusic() override { Music.Playing = false; }
  void SetMusicVolume(float v) override { Music.Volume = v; }
  void Vibrate() override { ++Vibrations; }
  void SetScreenSleep(bool allow) override { ScreenSleepAllowed = allow; }
  bool OpenUrl(const std::string& url) override {
    Record(OpenedUrls, url);
    return SpawnOpener ? SpawnUrlOpener(url) : true;
  }

 private:
  template <class T>
  static void Record(std::vector<T>& list, T entry) {
    if (list.size() >= kRecordLimit) list.erase(list.begin(), list.begin() + kRecordLimit / 2);
    list.push_back(std::move(entry));
  }
};

}  // namespace host
