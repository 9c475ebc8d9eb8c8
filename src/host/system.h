// Device services: vibration, the screen-sleep setting, opening an address with the system, the
// uniform random integer source, and runtime picture resources.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Rumbles an attached game controller in the SDL back end; recorded by the headless one.
void Vibrate();
// false keeps the screen awake while the game runs.
void SetScreenSleep(bool allowSleep);
bool ScreenSleepAllowed();

// Opens an http, https or mailto address with the system's handler, started without a shell.
// Anything else (other schemes, control characters, over 2048 bytes) is refused with one log
// line and false.
bool OpenUrl(std::string_view url);
bool IsOpenableUrl(std::string_view url);

// Uniform integer in [min, max) (max excluded); min when min >= max. One process-wide
// generator, seeded from the clock at start; tests seed it.
int RandomInt(int min, int max);
void SeedRandom(std::uint64_t seed);

// Adds or replaces a picture resource at run time (a downloaded avatar, straight-alpha RGBA).
void RegisterPicture(std::string name, int width, int height, std::vector<std::uint8_t> rgba);

// Downloads an image into a picture resource named `name`; done(ok) runs on the main thread
// while owner lives. Without an installed downloader it reports failure in the next frame.
void DownloadImage(class Component* owner, std::string url, std::string name,
                   std::function<void(bool ok)> done);
using ImageDownloader =
    std::function<void(std::string url, std::function<void(bool ok, int w, int h,
                                                            std::vector<std::uint8_t> rgba)>)>;
void SetImageDownloader(ImageDownloader downloader);

}  // namespace host
