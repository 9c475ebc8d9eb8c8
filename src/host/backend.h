// What a back end provides to the engine: input, drawing, sound and device services. The
// headless back end (host/headless.h) records everything; the SDL one (host/sdl/sdl_backend.h)
// opens a window. Only the engine calls these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class Engine;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // Called by Engine::Start once the engine exists.
  virtual void Attach(Engine&) {}
  // Feeds queued pointer, key and text events to the engine (Engine::Input*); false once the
  // user closed the window.
  virtual bool PollEvents(Engine& engine) = 0;
  virtual void Render(Engine& engine) = 0;
  // After a frame has been drawn: false asks the loop to stop (a screenshot has been written).
  virtual bool FrameDone(Engine&) { return true; }
  // Non-zero: Run() uses this frame time instead of the real clock and does not sleep
  // (screenshots are the same on every machine).
  virtual float ForcedFrameTime() const { return 0; }
  // Prepares one picture or clip resource (scene loading progress); unknown names are fine.
  virtual void Preload(const std::string& resource) { (void)resource; }
  virtual void RegisterPicture(const std::string& name, int w, int h,
                               const std::vector<std::uint8_t>& rgba) {
    (void)name, (void)w, (void)h, (void)rgba;
  }

  virtual void PlayClip(const std::string& clip, float volume) = 0;
  virtual void PlayMusic(const std::string& clip, float volume, bool loop) = 0;
  virtual void StopMusic() = 0;
  virtual void SetMusicVolume(float volume) = 0;
  virtual void Vibrate() = 0;
  virtual void SetScreenSleep(bool allowSleep) = 0;
  // The url has been checked already (http, https, mailto).
  virtual bool OpenUrl(const std::string& url) = 0;
};

// Starts the system's opener for a checked url: posix_spawnp of xdg-open with the url as its
// only argument (no shell). False when it cannot be started.
bool SpawnUrlOpener(const std::string& url);

}  // namespace host
