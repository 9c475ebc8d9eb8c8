// A PNG read into 8-bit RGBA, for pixel checks on the programs' screenshots.
#pragma once
#include <cstdint>
#include <filesystem>

#include <SDL.h>
#include <SDL_image.h>

namespace testsupport {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class PngImage {
 public:
  explicit PngImage(const std::filesystem::path& Png) {
    SDL_Surface* raw = IMG_Load(Png.c_str());
    if (raw) Surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    if (raw) SDL_FreeSurface(raw);
  }
  ~PngImage() {
    if (Surface) SDL_FreeSurface(Surface);
  }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  bool Loaded() const { return Surface != nullptr; }
  int Width() const { return Surface ? Surface->w : 0; }
  int Height() const { return Surface ? Surface->h : 0; }
  bool IsSize(int W, int H) const { return Loaded() && Width() == W && Height() == H; }

  // The r, g, b, a bytes of a pixel; x and y must lie inside the picture.
  const std::uint8_t* Pixel(int x, int y) const {
    return static_cast<const std::uint8_t*>(Surface->pixels) + y * Surface->pitch + x * 4;
  }
  Rgb PixelAt(int x, int y) const {
    const std::uint8_t* p = Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // r + g + b of a pixel: its brightness.
  int Sum(int x, int y) const {
    const std::uint8_t* p = Pixel(x, y);
    return p[0] + p[1] + p[2];
  }

 private:
  SDL_Surface* Surface = nullptr;
};

}  // namespace testsupport
