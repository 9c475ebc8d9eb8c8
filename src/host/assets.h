// Pictures and sound clips by name. The host draws and plays whatever the installed asset source
// makes and knows nothing of what a name means; the application installs its source on the engine
// at start-up (Engine::SetAssets), the same for every back end. Without one every name is unknown:
// the SDL back end draws a placeholder and stays silent.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct PictureBytes {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgba;  // straight alpha, row-major, 4 bytes per pixel
};

struct ClipSamples {
  int SampleRate = 44100;
  std::vector<std::int16_t> Samples;  // mono
};

class AssetSource {
 public:
  enum class Kind { Unknown, Picture, Clip };
  virtual ~AssetSource() = default;
  // What a name is, without making it: cheap, so back ends may ask before preparing a resource.
  virtual Kind KindOf(std::string_view name) const = 0;
  // False for an unknown name. Big pictures take a while: back ends make them on first use or
  // while a scene loads, and keep the result. Called on the main thread only.
  virtual bool MakePicture(std::string_view name, PictureBytes& out) const = 0;
  virtual bool MakeClip(std::string_view name, ClipSamples& out) const = 0;
};

// Knows no names: what an engine has until the application installs its source.
class NoAssets final : public AssetSource {
 public:
  Kind KindOf(std::string_view) const override { return Kind::Unknown; }
  bool MakePicture(std::string_view, PictureBytes&) const override { return false; }
  bool MakeClip(std::string_view, ClipSamples&) const override { return false; }
};

}  // namespace host
