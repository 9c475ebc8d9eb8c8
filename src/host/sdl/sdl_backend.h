// The SDL2 back end (library rackmoor_host_sdl): a resizable window showing the letterboxed
// design resolution, mouse and touch as the pointer, Escape as the back button, DejaVu text via
// SDL_ttf, pictures and clips from the engine's asset source made on first use, SDL_mixer sound.
#pragma once
#include <memory>
#include <string>

#include "host/backend.h"

namespace host::sdl {

struct SdlOptions {
  int WindowWidth = 1280, WindowHeight = 720;
  std::string Title = "Rackmoor";
  // Non-empty: no window; render offscreen with the software renderer, write this PNG after
  // ScreenshotFrames frames and stop the loop.
  std::string ScreenshotFile;
  int ScreenshotFrames = 45;
  bool Audio = true;
};

// nullptr (with one log line) when SDL cannot give a window; the caller goes headless.
std::unique_ptr<Backend> MakeSdlBackend(const SdlOptions& options);

}  // namespace host::sdl
