/*
 * Gives game code free functions for sound, device features, random numbers and pictures. Sound,
 * screen-sleep and picture calls look up the current engine, clean or check their input, then hand
 * it to that engine's back end; without an engine they do nothing or return a default. Music and
 * screen-sleep requests are also recorded in the engine's internals, which the getters read back.
 * The random generator and the image downloader are process-wide instead, each behind its own
 * mutex.
 */
#include "host/system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "host/audio.h"
#include "host/component.h"
#include "host/engine_impl.h"
#include "host/log.h"

extern char** environ;

namespace host {

namespace {

// Non-finite input becomes 0, infinity included, because clamp would let NaN through: 1.5 gives 1,
// -0.2 gives 0.
float Volume01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

std::mutex g_randomMutex;
// Seeded from the clock on first use. Callers hold g_randomMutex, since drawing a number changes
// the generator's state.
std::mt19937_64& Generator() {
  static std::mt19937_64 gen(static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  return gen;
}

std::mutex g_downloaderMutex;
ImageDownloader g_downloader;

}  // namespace

// --------------------------------------------------------------------------------------------
// Audio

void PlayClip(std::string_view clip, float volume) {
  Engine* e = Engine::Current();
  if (!e || clip.empty()) return;
  float v = Volume01(volume);
  TraceSound(clip, v);
  e->GetBackend().PlayClip(std::string(clip), v);
}

// An empty clip name returns before anything changes, so music already playing goes on; StopMusic
// is the way to end it.
void PlayMusic(std::string_view clip, float volume, bool loop) {
  Engine* e = Engine::Current();
  if (!e || clip.empty()) return;
  float v = Volume01(volume);
  TraceSound(clip, v);
  e->Internal().music = {std::string(clip), v, loop, true};
  e->GetBackend().PlayMusic(std::string(clip), v, loop);
}

void StopMusic() {
  Engine* e = Engine::Current();
  if (!e) return;
  // The recorded volume is left as it was; only the clip name and the playing flag are reset.
  e->Internal().music.Playing = false;
  e->Internal().music.Clip.clear();
  e->GetBackend().StopMusic();
}

void SetMusicVolume(float volume) {
  Engine* e = Engine::Current();
  if (!e) return;
  float v = Volume01(volume);
  e->Internal().music.Volume = v;
  e->GetBackend().SetMusicVolume(v);
}

// Returns a copy of what was last requested; the back end is not asked.
MusicState GetMusicState() {
  Engine* e = Engine::Current();
  return e ? e->Internal().music : MusicState{};
}

// --------------------------------------------------------------------------------------------
// Device

void Vibrate() {
  if (Engine* e = Engine::Current()) e->GetBackend().Vibrate();
}

void SetScreenSleep(bool allowSleep) {
  Engine* e = Engine::Current();
  if (!e) return;
  e->Internal().screenSleep = allowSleep;
  e->GetBackend().SetScreenSleep(allowSleep);
}

bool ScreenSleepAllowed() {
  Engine* e = Engine::Current();
  return e ? e->Internal().screenSleep : true;
}

bool IsOpenableUrl(std::string_view url) {
  if (url.empty() || url.size() > 2048) return false;
  for (char c : url) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;  // no spaces or control characters
  }
  auto starts = [&](std::string_view p) {
    if (url.size() <= p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  // An option-looking address must never reach the opener's argument parser.
  return starts("https://") || starts("http://") || starts("mailto:");
}

bool OpenUrl(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log("OpenUrl: refused an address that is not http, https or mailto");
    return false;
  }
  Engine* e = Engine::Current();
  if (!e) return SpawnUrlOpener(std::string(url));
  return e->GetBackend().OpenUrl(std::string(url));
}

// True means the opener was started, not that a page opened. It checks the address itself because
// it can be called without going through OpenUrl.
bool SpawnUrlOpener(const std::string& url) {
  if (!IsOpenableUrl(url)) return false;
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log("OpenUrl: cannot start xdg-open");
    return false;
  }
  // Reap it in the background so no zombie is left; xdg-open exits quickly.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// --------------------------------------------------------------------------------------------
// Random

int RandomInt(int min, int max) {
  // The upper bound is exclusive: (0, 3) gives 0, 1 or 2. An empty or reversed range gives min.
  if (min >= max) return min;
  std::lock_guard<std::mutex> lock(g_randomMutex);
  std::uniform_int_distribution<long long> d(min, static_cast<long long>(max) - 1);
  return static_cast<int>(d(Generator()));
}

void SeedRandom(std::uint64_t seed) {
  std::lock_guard<std::mutex> lock(g_randomMutex);
  Generator().seed(seed);
}

// --------------------------------------------------------------------------------------------
// Pictures

void RegisterPicture(std::string name, int width, int height, std::vector<std::uint8_t> rgba) {
  Engine* e = Engine::Current();
  if (!e) return;
  // Sizes are checked before the product, so no negative value reaches the casts. Pixels take four
  // bytes: 2 by 3 needs exactly 24.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    Log("Picture: refused " + name + " (bad size)");
    return;
  }
  e->GetBackend().RegisterPicture(name, width, height, rgba);
}

void SetImageDownloader(ImageDownloader downloader) {
  std::lock_guard<std::mutex> lock(g_downloaderMutex);
  g_downloader = std::move(downloader);
}

void DownloadImage(Component* owner, std::string url, std::string name, std::function<void(bool)> done) {
  Engine* e = Engine::Current();
  if (!e) return;
  std::weak_ptr<void> life;
  // An empty weak_ptr also reports expired, so this flag keeps ownerless requests from being
  // dropped.
  bool hasOwner = owner != nullptr;
  if (owner) life = owner->Lifetime();
  ImageDownloader dl;
  {
    std::lock_guard<std::mutex> lock(g_downloaderMutex);
    // Copied so that the download runs without the lock held; a downloader that called
    // SetImageDownloader under it would deadlock.
    dl = g_downloader;
  }
  // The answer always comes back through the main thread, in a later frame.
  auto finish = [e, life, hasOwner, name, done](bool ok, int w, int h, std::vector<std::uint8_t> rgba) {
    e->PostToMainThread([=, rgba = std::move(rgba)]() mutable {
      if (hasOwner && life.expired()) return;
      if (Engine::Current() != e) return;
      // Registered before the callback runs, so done can already use the picture by name.
      if (ok) RegisterPicture(name, w, h, std::move(rgba));
      if (done) done(ok);
    });
  };
  if (!dl || !IsOpenableUrl(url)) {
    finish(false, 0, 0, {});
    return;
  }
  dl(std::move(url), finish);
}

}  // namespace host
