// A small tour of the engine host: one scene with a label, a picture moving along a named path,
// a button that plays a sound and opens a panel with the open/close tween, a radial timer ring,
// and the back button. Run it in a window, or with --screenshot FILE (no display needed). Its one
// picture and one clip come from its own small asset source: the host knows no game art.
//
//   build/examples/host_demo
//   build/examples/host_demo --screenshot demo.png
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/sdl/sdl_backend.h"

namespace {

// A shaded orange disc ("ball_8") and a short falling tone ("SfxButton").
class DemoAssets final : public host::AssetSource {
 public:
  Kind KindOf(std::string_view name) const override {
    if (name == "ball_8") return Kind::Picture;
    if (name == "SfxButton") return Kind::Clip;
    return Kind::Unknown;
  }
  bool MakePicture(std::string_view name, host::PictureBytes& out) const override {
    if (name != "ball_8") return false;
    const int n = 64;
    out.Width = out.Height = n;
    out.Rgba.assign(static_cast<std::size_t>(n) * n * 4, 0);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        const float r2 = dx * dx + dy * dy;
        if (r2 > 1) continue;
        const float light = 0.55f + 0.45f * std::sqrt(1 - r2) - 0.2f * (dx + dy);
        std::uint8_t* p = &out.Rgba[static_cast<std::size_t>(y * n + x) * 4];
        p[0] = static_cast<std::uint8_t>(std::fmin(255.0f, 250 * light));
        p[1] = static_cast<std::uint8_t>(std::fmin(255.0f, 130 * light));
        p[2] = static_cast<std::uint8_t>(std::fmin(255.0f, 30 * light));
        p[3] = 255;
      }
    return true;
  }
  bool MakeClip(std::string_view name, host::ClipSamples& out) const override {
    if (name != "SfxButton") return false;
    const int count = out.SampleRate / 10;
    out.Samples.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const float t = static_cast<float>(i) / out.SampleRate, fade = 1 - static_cast<float>(i) / count;
      out.Samples[static_cast<std::size_t>(i)] =
          static_cast<std::int16_t>(9000 * fade * std::sin(2 * 3.14159265f * (880 - 2000 * t) * t));
    }
    return true;
  }
};

// A component: the ring empties once every four seconds (an image with radial fill).
struct TimerRing : host::Component {
  void Update(float dt) override {
    elapsed += dt;
    if (elapsed > 4) elapsed = 0;
    GetObject().GetPicture()->FillAmount = 1 - elapsed / 4;
  }
  float elapsed = 0;
};

void BuildDemo(host::Scene& scene) {
  auto& canvas = scene.Canvas();

  auto& bg = canvas.AddChild("Background");
  bg.AddPicture().Size = {1280, 720};
  bg.GetPicture()->Tint = {0.08f, 0.28f, 0.22f, 1};

  auto& title = canvas.AddChild("Title");
  title.Position = {0, 280, 0};
  title.AddLabel("Host demo").FontSize = 56;

  // A picture by resource name, moving back and forth along a registered path.
  host::RegisterPath("DemoPath", {{-420, 60, 0}, {-200, 160, 0}, {0, 60, 0}, {200, 160, 0}, {420, 60, 0}});
  auto& ball = canvas.AddChild("Ball");
  auto& pic = ball.AddPicture("ball_8");
  pic.Size = {80, 80};
  ball.Position = {-420, 60, 0};
  struct Mover : host::Component {
    bool forward = true;
    void Start() override { Go(); }
    void Go() {
      host::Object& self = GetObject();
      if (forward) {
        host::MoveOnPath(self, "DemoPath", 2.0f, host::Ease::InOutSine, [this] { forward = false; Go(); });
      } else {
        host::MoveTo(self, {-420, 60, 0}, 1.0f, host::Ease::OutCubic, [this] { forward = true; Go(); });
      }
    }
  };
  ball.AddComponent<Mover>();

  auto& ring = canvas.AddChild("Timer");
  ring.Position = {480, 280, 0};
  auto& rp = ring.AddPicture();
  rp.Size = {70, 70};
  rp.Tint = {1, 0.8f, 0.2f, 1};
  rp.Fill = host::FillMethod::Radial360;
  ring.AddComponent<TimerRing>();

  // A panel opened and closed by the UI tween.
  auto& panel = canvas.AddChild("Panel");
  panel.Position = {0, -80, 0};
  auto& pp = panel.AddPicture();
  pp.Size = {520, 140};
  pp.Tint = {0.1f, 0.1f, 0.12f, 0.9f};
  panel.AddChild("Text").AddLabel("Hello from the panel").FontSize = 30;
  auto& tween = panel.AddComponent<host::UiTween>();
  tween.Duration = 0.3f;

  auto& button = canvas.AddChild("Button");
  button.Position = {0, -260, 0};
  auto& bp = button.AddPicture();
  bp.Size = {300, 80};
  bp.Tint = {0.95f, 0.7f, 0.2f, 1};
  button.AddChild("Text").AddLabel("Toggle panel").FontSize = 32;
  host::UiTween* tw = &tween;
  button.AddButton([tw] {
    host::PlayClip("SfxButton", 0.8f);
    tw->SetState(tw->State == 0 ? 1 : 0);
    tw->Play();
  });

  // Escape (the back button) quits.
  struct Keys : host::Component {
    void Awake() override {
      host::AddKeyListener(this, [](const host::KeyEvent& k) {
        if (k.Code == host::Key::Back) host::QuitApplication(0);
      });
    }
  };
  canvas.AddComponent<Keys>();
}

}  // namespace

int main(int argc, char** argv) {
  host::sdl::SdlOptions options;
  options.Title = "Rackmoor host demo";
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      options.ScreenshotFile = argv[++i];
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else {
      std::fprintf(stderr, "usage: %s [--screenshot FILE] [--headless]\n", argv[0]);
      return 2;
    }
  }
  std::unique_ptr<host::Backend> backend;
  if (!headless) backend = host::sdl::MakeSdlBackend(options);
  if (!backend && !options.ScreenshotFile.empty()) return 1;
  host::Engine engine({}, std::move(backend));
  engine.SetAssets(std::make_shared<DemoAssets>());
  engine.RegisterScene("Demo", {{"ball_8", "SfxButton"}, BuildDemo});
  engine.Start("Demo");
  if (headless) {
    // Without a window, click the button once and report what the host recorded.
    engine.Advance(0.5f);
    engine.InputClick(engine.ScreenPositionOf(*engine.FindObject("Canvas/Button")));
    engine.Advance(0.5f);
    for (auto& c : engine.Headless()->Clips) std::printf("played %s at %.2f\n", c.Clip.c_str(), c.Volume);
    return 0;
  }
  return engine.Run();
}
