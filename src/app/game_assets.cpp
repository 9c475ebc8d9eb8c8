/*
 * Serves the host's requests for pictures and sound clips by name from the art code. The
 * constructor collects the known clip names once, KindOf sorts a name into clip, picture or
 * unknown, and the Make methods produce the data on demand and move it into the host's structures.
 */
#include "app/game_assets.h"

#include <set>
#include <string>
#include <utility>

#include "art/art.h"

namespace app {
namespace {

class GameAssets final : public host::AssetSource {
 public:
  GameAssets() {
    for (std::string& n : art::KnownClips()) clips_.insert(std::move(n));
  }

  Kind KindOf(std::string_view name) const override {
    // Clips are tested first, so a name known as both counts as a clip.
    if (clips_.count(name)) return Kind::Clip;
    // Describing is cheap and also knows the generated families (any two-letter flag).
    art::PictureInfo info;
    return art::DescribePicture(name, info) ? Kind::Picture : Kind::Unknown;
  }

  bool MakePicture(std::string_view name, host::PictureBytes& out) const override {
    art::Image img;
    // out is filled only after success; a failure leaves it unchanged.
    if (!art::MakePicture(name, img)) return false;
    out.Width = img.Width;
    out.Height = img.Height;
    out.Rgba = std::move(img.Rgba);
    return true;
  }

  bool MakeClip(std::string_view name, host::ClipSamples& out) const override {
    art::Clip clip;
    if (!art::MakeClip(name, clip)) return false;
    out.SampleRate = clip.SampleRate;
    out.Samples = std::move(clip.Samples);
    return true;
  }

 private:
  // std::less<> lets count take a string_view without building a std::string.
  std::set<std::string, std::less<>> clips_;
};

}  // namespace

std::shared_ptr<const host::AssetSource> MakeGameAssets() { return std::make_shared<GameAssets>(); }

}  // namespace app
