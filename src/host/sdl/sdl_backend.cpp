/*
 * Connects the engine to SDL: opens a window or an offscreen surface, turns SDL events into engine
 * input, paints the engine's draw list and plays clips. MakeSdlBackend runs Init and returns
 * nullptr when that fails; Attach has to come before drawing, since it brings the design size and
 * creates the offscreen renderer. After that PollEvents feeds input in, Render paints unless the
 * redraw gate finds nothing changed, and FrameDone ends a screenshot run. Textures, texts, fonts
 * and clips are made on first use and kept in maps that the destructor releases.
 */
#include "host/sdl/sdl_backend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <alsa/asoundlib.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include "host/assets.h"
#include "host/engine.h"
#include "host/file_util.h"
#include "host/log.h"
#include "host/object.h"
#include "host/redraw.h"
#include "host/scroll.h"

namespace host::sdl {

namespace {

// SDL probes ALSA again and again when there is no card: the first lines say why, the rest is noise.
std::atomic<int> g_alsaLines{0};
constexpr int kAlsaLinesKept = 12;

// The call is counted before anything is formatted: calls 1 to 11 are logged, the 12th writes the
// closing notice and later ones return at once.
extern "C" void AlsaToDebugLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  const int n = ++g_alsaLines;
  if (n > kAlsaLinesKept) return;
  if (n == kAlsaLinesKept) {
    LogDebug("ALSA: further messages are not logged");
    return;
  }
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  // ALSA passes errors as negative errno values, hence the minus sign for strerror. A message
  // longer than 511 characters has already been cut by vsnprintf.
  LogDebug(std::string("ALSA: ") + (function ? function : "?") + ": " + text + (err ? std::string(" (") + std::strerror(-err) + ")" : std::string()) +
           " [" + (file ? file : "?") + ":" + std::to_string(line) + "]");
}

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPi = 3.14159265358979f;

// Four bytes per pixel in the order R, G, B, A, rows from the top, so px holds w * h * 4 bytes.
struct Rgba {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;
};

// A visible stand-in for a picture nobody has drawn yet: magenta and dark checks with a border.
Rgba Placeholder() {
  Rgba img;
  img.w = img.h = 32;
  img.px.resize(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      bool border = x < 2 || y < 2 || x > 29 || y > 29;
      // Checks are 8 pixels wide: (9, 3) gives 1 + 0, odd, so dark; (9, 9) gives 1 + 1, even, so
      // magenta.
      bool check = ((x / 8) + (y / 8)) % 2 == 0;
      std::uint8_t* p = &img.px[static_cast<std::size_t>(y * 32 + x) * 4];
      if (border) {
        p[0] = 255, p[1] = 255, p[2] = 255;
      } else if (check) {
        p[0] = 230, p[1] = 0, p[2] = 200;
      } else {
        p[0] = 40, p[1] = 40, p[2] = 40;
      }
      p[3] = 255;
    }
  return img;
}

// The PNG of a surface, encoded in memory: the file is then written in one checked, atomic step
// (IMG_SavePNG to a path reports success even when the disk fills before the end).
bool EncodePng(SDL_Surface* surface, std::string& png) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->type = SDL_RWOPS_UNKNOWN;
  // The stream borrows the string, which must outlive it; the stream is freed before this function
  // returns.
  rw->hidden.unknown.data1 = &png;
  rw->size = [](SDL_RWops* r) -> Sint64 { return static_cast<Sint64>(static_cast<std::string*>(r->hidden.unknown.data1)->size()); };
  rw->seek = [](SDL_RWops* r, Sint64 offset, int whence) -> Sint64 {
    // Only "where am I" is needed by the encoders; the stream is append-only.
    const auto size = static_cast<Sint64>(static_cast<std::string*>(r->hidden.unknown.data1)->size());
    return (whence == RW_SEEK_CUR && offset == 0) || (whence == RW_SEEK_END && offset == 0) ? size : -1;
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  // SDL expects the number of items written, not of bytes, so num is returned although size * num
  // bytes are appended.
  rw->write = [](SDL_RWops* r, const void* data, size_t size, size_t num) -> size_t {
    static_cast<std::string*>(r->hidden.unknown.data1)->append(static_cast<const char*>(data), size * num);
    return num;
  };
  rw->close = [](SDL_RWops* r) -> int {
    SDL_FreeRW(r);
    return 0;
  };
  // The 0 leaves the stream with this function, which frees it itself just below; with 1 the close
  // callback would free it and the second free would hit dead memory.
  const bool ok = IMG_SavePNG_RW(surface, rw, 0) == 0;
  SDL_FreeRW(rw);
  return ok && !png.empty();
}

// 16-bit mono PCM as a WAV file in memory, so SDL_mixer converts it to the device format.
std::vector<std::uint8_t> Wav(const std::vector<std::int16_t>& samples, int rate) {
  std::vector<std::uint8_t> out;
  out.reserve(44 + samples.size() * 2);
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  // Two bytes per sample. 100 samples give 200 data bytes, a RIFF size of 236 and a file of 244
  // bytes, since the RIFF size leaves out its own first 8 bytes.
  std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
  tag("RIFF");
  u32(36 + bytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per sample frame and bits per sample: with one channel of 16 bits
  // these are rate * 2, 2 and 16. They must agree with one another or the decoder misreads the
  // data.
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(bytes);
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return out;
}

// Owns the SDL handles it holds as raw pointers. Which of them exist depends on the mode: a
// screenshot run has no window, pad or sound, so the methods test window_, renderer_, pad_ or
// audioOk_ and do nothing when theirs is missing.
class SdlBackend : public Backend {
 public:
  explicit SdlBackend(SdlOptions o) : opt_(std::move(o)) {}

  ~SdlBackend() override {
    // Release runs from dependents to owners: textures before their renderer, the renderer before
    // its surface or window, fonts before TTF_Quit, and clips after the channels are halted but
    // before the mixer closes. The null tests also let it clean up after an Init that stopped
    // halfway.
    for (auto& [k, t] : textures_) SDL_DestroyTexture(t.tex);
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.tex);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (audioOk_) {
      Mix_HaltChannel(-1);
      for (auto& [k, c] : chunks_)
        if (c) Mix_FreeChunk(c);
      Mix_CloseAudio();
    }
    if (pad_) SDL_GameControllerClose(pad_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (TTF_WasInit()) TTF_Quit();
    SDL_Quit();
  }

  bool Init() {
    if (!opt_.ScreenshotFile.empty()) {
      // Offscreen: a software renderer drawing into a surface; no display, no audio.
      if (SDL_Init(0) != 0) {
        Log(std::string("SDL: cannot start (") + SDL_GetError() + ")");
        return false;
      }
    } else {
      if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log(std::string("SDL: no display (") + SDL_GetError() + "); running headless");
        return false;
      }
      // SDL reads this hint when a texture is created, so it has to be set before the first one.
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
      window_ = SDL_CreateWindow(opt_.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 opt_.WindowWidth, opt_.WindowHeight,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
      if (!window_) {
        Log(std::string("SDL: cannot open a window (") + SDL_GetError() + "); running headless");
        return false;
      }
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      // Where no accelerated renderer exists the software one takes over; that is the case where
      // skipping unchanged frames saves most.
      if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (!renderer_) {
        Log(std::string("SDL: no renderer (") + SDL_GetError() + "); running headless");
        return false;
      }
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log("SDL: no game controller support; vibration is off");
      if (opt_.Audio) OpenAudio();
    }
    // A failure here, like one of the controller or sound parts, costs just that feature. Init
    // returns false when SDL itself, the window or its renderer is missing.
    if (TTF_Init() != 0) Log(std::string("Text: SDL_ttf failed (") + TTF_GetError() + "); no labels");
    return true;
  }

  const char* Name() const override { return "sdl"; }

  void Attach(Engine& engine) override {
    engine_ = &engine;
    design_ = engine.Config().DesignResolution;
    int w = static_cast<int>(design_.x), h = static_cast<int>(design_.y);
    if (!opt_.ScreenshotFile.empty()) {
      // The offscreen surface has exactly the design size, which is first known here; that is why
      // Init leaves this mode without a renderer.
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
      if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
      if (!renderer_) Log(std::string("Screenshot: no software renderer (") + SDL_GetError() + ")");
    } else if (renderer_) {
      // Letterboxing: the design resolution keeps its aspect in any window size.
      SDL_RenderSetLogicalSize(renderer_, w, h);
    }
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }

  float ForcedFrameTime() const override { return opt_.ScreenshotFile.empty() ? 0.0f : 1.0f / 60; }

  // ------------------------------------------------------------------------------------------
  // Input

  bool PollEvents(Engine& engine) override {
    // Without a window there are no events to read. The result is false just for SDL_QUIT, and
    // events queued behind it are then left unread.
    if (!window_) return true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_MOUSEBUTTONDOWN:
          // SDL also reports touches as mouse events. Without the SDL_TOUCH_MOUSEID test a tap
          // would arrive twice, once as pointer 0, the mouse, and once as a finger.
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            engine.InputPress(FromLogical(e.button.x, e.button.y), 0);
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
            engine.InputDrag(FromLogical(e.motion.x, e.motion.y), 0);
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            engine.InputRelease(FromLogical(e.button.x, e.button.y), 0);
          break;
        case SDL_FINGERDOWN:
          engine.InputPress(FromTouch(e.tfinger.x, e.tfinger.y), FingerId(e.tfinger.fingerId, true));
          break;
        case SDL_FINGERMOTION:
          engine.InputDrag(FromTouch(e.tfinger.x, e.tfinger.y), FingerId(e.tfinger.fingerId, false));
          break;
        case SDL_FINGERUP: {
          // The number is looked up before the entry is erased, so the release carries the same id
          // as the press. The next touch then gets a new number.
          int id = FingerId(e.tfinger.fingerId, false);
          engine.InputRelease(FromTouch(e.tfinger.x, e.tfinger.y), id);
          fingers_.erase(e.tfinger.fingerId);
          break;
        }
        case SDL_KEYDOWN: {
          bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
          switch (e.key.keysym.sym) {
            case SDLK_ESCAPE: case SDLK_AC_BACK: engine.InputKey(Key::Back, shift); break;
            case SDLK_LEFT: engine.InputKey(Key::Left, shift); break;
            case SDLK_RIGHT: engine.InputKey(Key::Right, shift); break;
            case SDLK_UP: engine.InputKey(Key::Up, shift); break;
            case SDLK_DOWN: engine.InputKey(Key::Down, shift); break;
            case SDLK_RETURN: case SDLK_KP_ENTER: engine.InputKey(Key::Enter, shift); break;
            case SDLK_BACKSPACE: engine.InputKey(Key::Backspace, shift); break;
            case SDLK_DELETE: engine.InputKey(Key::Delete, shift); break;
            case SDLK_F11: ToggleFullscreen(); break;
            // V has its own case because it doubles as a paste key: Ctrl+V pastes, V with or
            // without Shift is a letter, and with Alt or the GUI key it does nothing.
            case SDLK_v:
              if ((e.key.keysym.mod & KMOD_CTRL) != 0) Paste(engine);
              else if ((e.key.keysym.mod & (KMOD_ALT | KMOD_GUI)) == 0) engine.InputLetter('v', shift);
              break;
            case SDLK_INSERT:
              if (shift) Paste(engine);
              break;
            default:
              // Plain letters are the screens' shortcuts (the paste chords above keep theirs).
              if (e.key.keysym.sym >= SDLK_a && e.key.keysym.sym <= SDLK_z &&
                  (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0)
                engine.InputLetter(static_cast<char>('a' + (e.key.keysym.sym - SDLK_a)), shift);
              break;
          }
          break;
        }
        case SDL_TEXTINPUT:
          engine.InputText(e.text.text);
          break;
        case SDL_WINDOWEVENT:
          redraw_.Invalidate();  // exposed, resized, restored: the old picture may be gone
          break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
          redraw_.Invalidate();
          break;
        case SDL_MOUSEWHEEL: {
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          float amount = static_cast<float>(e.wheel.y);
          // In flipped mode SDL reports the opposite sign; turning it back keeps positive amounts
          // meaning away from the user.
          if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
          // The wheel reports window pixels; the letterbox maps them like a click.
          float lx = 0, ly = 0;
          SDL_RenderWindowToLogical(renderer_, mx, my, &lx, &ly);
          InputScroll(FromLogical(static_cast<int>(lx), static_cast<int>(ly)), amount);
          break;
        }
        case SDL_CONTROLLERDEVICEADDED:
          // The first pad found is used and later ones are ignored while it is open. In this event
          // `which` is a device index, but in the removal event it is an instance id, so the
          // removal compares against the joystick's id.
          if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
            SDL_GameControllerClose(pad_);
            pad_ = nullptr;
          }
          break;
        default:
          break;
      }
    }
    return true;
  }

  // ------------------------------------------------------------------------------------------
  // Drawing

  void Render(Engine& engine) override {
    if (!renderer_) return;
    // Counts the frames the gate skips as well, so the caret goes on blinking and the age of text
    // textures is measured on the same clock.
    ++frame_;
    // Focus and draw list are fetched before the gate because the signature is built from both.
    focused_ = FocusedInputField();
    drawList_ = engine.DrawList();
    // A window shows the last picture until it is told otherwise: an unchanged frame is not drawn
    // again (the offscreen screenshot always draws).
    const std::uint64_t caret = focused_ ? 1 + static_cast<std::uint64_t>((frame_ / 30) % 2) : 0;
    // The caret value is 0 without focus and otherwise 1 or 2, changing every 30 frames: frame 29
    // gives 1, frame 30 gives 2. The change of value is what gets the blink past the gate.
    if (window_ && !redraw_.ShouldDraw(DrawSignature(engine, drawList_, caret))) return;
    SDL_SetRenderDrawColor(renderer_, 18, 22, 28, 255);
    SDL_RenderClear(renderer_);
    Camera cam = engine.CurrentCamera();
    // With a 1280 by 720 design, k = 100 and the camera at (2, 1), the offsets below are 640 - 200
    // = 440 and 360 + 100 = 460. The point (2, 1) then lands on (200 + 440, -100 + 460) = (640,
    // 360), the middle of the picture.
    float k = cam.PixelsPerUnit();
    // Layer space to pixels (top-left origin, y down).
    Affine worldToPx{k, 0, 0, -k, design_.x * 0.5f - k * cam.Center.x,
                     design_.y * 0.5f + k * cam.Center.y};
    // Canvas units are design pixels with the origin in the middle and y up, so just the flip and
    // the shift remain.
    Affine canvasToPx{1, 0, 0, -1, design_.x * 0.5f, design_.y * 0.5f};
    for (Object* o : drawList_) {
      Affine m = o->WorldTransform().Then(o->GetLayer() == Layer::Canvas ? canvasToPx : worldToPx);
      float alpha = std::clamp(o->WorldAlpha(), 0.0f, 1.0f);
      if (alpha <= 0) continue;
      // The order sets what covers what within one object: picture, then input field, then label
      // on top.
      if (Picture* p = o->GetPicture(); p && p->Visible) DrawPicture(*p, m, alpha);
      if (InputField* in = o->GetInputField()) DrawInput(*o, *in, m, alpha);
      if (Label* l = o->GetLabel(); l && l->Visible) DrawText(l->Text, l->FontSize, l->Tint, l->Alignment, m, alpha, l->WrapWidth);
    }
    if (window_) SDL_RenderPresent(renderer_);
  }

  bool FrameDone(Engine& engine) override {
    // A normal run goes on with true. In a screenshot run the chosen frame ends the program
    // whatever happens, with exit code 0 just for a written file.
    if (opt_.ScreenshotFile.empty() || frame_ < opt_.ScreenshotFrames) return true;
    std::string png, error;
    std::error_code ec;
    // symlink_status looks at the link itself rather than its target, so a link is refused below.
    // A path that does not exist yet passes and the file is created.
    const auto st = std::filesystem::symlink_status(opt_.ScreenshotFile, ec);
    if (!surface_ || !EncodePng(surface_, png)) {
      Log("Screenshot: cannot encode the PNG (" + std::string(IMG_GetError()) + "); nothing written");
      engine.Quit(1);
    } else if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
      // A device, pipe, link or folder at the path is never replaced or written through.
      Log("Screenshot: cannot write " + opt_.ScreenshotFile + " (not a regular file)");
      engine.Quit(1);
    } else if (!WriteFileAtomic(opt_.ScreenshotFile, png, 0644, error)) {
      Log("Screenshot: cannot write " + opt_.ScreenshotFile + " (" + error + ")");
      engine.Quit(1);
    } else {
      Log("Screenshot: wrote " + opt_.ScreenshotFile);
      engine.Quit(0);
    }
    return false;
  }

  void Preload(const std::string& resource) override {
    // Only what the asset source knows is prepared ahead; anything else shows up (or logs) on
    // first use.
    switch (Assets().KindOf(resource)) {
      case AssetSource::Kind::Clip:
        if (audioOk_) Chunk(resource);
        break;
      case AssetSource::Kind::Picture:
        if (renderer_) Texture(resource);
        break;
      case AssetSource::Kind::Unknown:
        break;
    }
  }

  void RegisterPicture(const std::string& name, int w, int h, const std::vector<std::uint8_t>& rgba) override {
    if (!renderer_) return;
    auto it = textures_.find(name);
    if (it != textures_.end()) {
      // Erasing a map entry does not free its texture, so it is destroyed first.
      SDL_DestroyTexture(it->second.tex);
      textures_.erase(it);
    }
    textures_[name] = MakeTexture(rgba.data(), w, h);
    // The signature holds a picture's name, not its pixels. Without this call new pixels under an
    // old name would stay unseen until the idle redraw.
    redraw_.Invalidate();
  }

  // ------------------------------------------------------------------------------------------
  // Sound and device

  void PlayClip(const std::string& clip, float volume) override {
    if (!audioOk_) return;
    Mix_Chunk* c = Chunk(clip);
    if (!c) return;
    // -1 picks a free channel outside the reserved one; when all are busy the result is negative
    // and the sound is dropped. The volume belongs to the channel, not the clip, so it is set
    // again for each play: 0.5 becomes 64 of 128.
    int ch = Mix_PlayChannel(-1, c, 0);
    if (ch >= 0) Mix_Volume(ch, static_cast<int>(volume * MIX_MAX_VOLUME));
  }

  void PlayMusic(const std::string& clip, float volume, bool loop) override {
    if (!audioOk_) return;
    // Halted before the clip is looked up, so a missing clip leaves silence instead of the
    // previous music.
    Mix_HaltChannel(kMusicChannel);
    Mix_Chunk* c = Chunk(clip);
    if (!c) return;
    Mix_Volume(kMusicChannel, static_cast<int>(volume * MIX_MAX_VOLUME));
    Mix_PlayChannel(kMusicChannel, c, loop ? -1 : 0);
  }

  void StopMusic() override {
    if (audioOk_) Mix_HaltChannel(kMusicChannel);
  }

  void SetMusicVolume(float volume) override {
    if (audioOk_) Mix_Volume(kMusicChannel, static_cast<int>(volume * MIX_MAX_VOLUME));
  }

  void Vibrate() override {
    // Low-frequency motor at 0x6000, high-frequency motor at 0xC000 out of 0xFFFF, for 250
    // milliseconds.
    if (pad_) SDL_GameControllerRumble(pad_, 0x6000, 0xC000, 250);
  }

  void SetScreenSleep(bool allow) override {
    if (!window_) return;
    if (allow)
      SDL_EnableScreenSaver();
    else
      SDL_DisableScreenSaver();
  }

  bool OpenUrl(const std::string& url) override { return SpawnUrlOpener(url); }

 private:
  // Music is an ordinary clip looping on this channel. OpenAudio reserves it, so PlayClip's search
  // for a free channel cannot take it; the number must stay inside the reserved range.
  static constexpr int kMusicChannel = 0;
  // An unchanged picture is still drawn twice a second (at 60 frames a second).
  static constexpr int kIdleRedrawFrames = 30;

  // A plain handle without a destructor: it can be copied, and whoever removes it from a map must
  // destroy the texture. A null tex records a failed attempt.
  struct Tex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    long long used = 0;  // last frame a text texture was drawn
  };
  // The size at which TextTexture sweeps out old entries, not a hard limit.
  static constexpr std::size_t kMaxTexts = 600;

  void OpenAudio() {
    // Without a sound card the ALSA library prints a dozen lines of its own while SDL probes it;
    // they go to the debug log instead (the one line below says what the player needs to know).
    snd_lib_error_set_handler(AlsaToDebugLog);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      Log(std::string("Sound: no audio device (") + SDL_GetError() + "); sound is off");
      return;
    }
    Mix_AllocateChannels(32);
    Mix_ReserveChannels(1);  // channel 0 is the music source
    audioOk_ = true;
  }

  // F11: desktop fullscreen and back; the letterbox keeps the layout's aspect either way.
  void ToggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      Log(std::string("Window: fullscreen refused (") + SDL_GetError() + ")");
  }

  // Ctrl+V / Shift+Insert: the clipboard's text goes to the focused field as typed text would.
  void Paste(Engine& engine) {
    if (!SDL_HasClipboardText()) return;
    char* text = SDL_GetClipboardText();
    if (!text) return;
    std::string s(text);
    // SDL allocated the text, so SDL_free releases it, once the string has its own copy.
    SDL_free(text);
    // One line only: a field is single-line, so the paste stops at the first line break.
    if (auto nl = s.find_first_of("\r\n"); nl != std::string::npos) s.resize(nl);
    if (!s.empty()) engine.InputText(s);
  }

  // SDL counts y from the top and the engine from the bottom: with a height of 720, y = 100
  // becomes 620.
  Vec2 FromLogical(int x, int y) const {
    return {static_cast<float>(x), design_.y - static_cast<float>(y)};
  }

  // Touch positions are fractions of the window; undo the letterbox.
  Vec2 FromTouch(float fx, float fy) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // A window without area would lead to a division by zero; the touch is put far outside the
    // layout instead.
    if (w <= 0 || h <= 0) return {-1e9f, -1e9f};
    // A 1600 by 720 window with a 1280 by 720 design gives scale 1 and bars of 160 pixels at the
    // sides. A touch at (0.5, 0.25) is then x = 800 - 160 = 640 and y = 720 - 180 = 540.
    float scale = std::min(w / design_.x, h / design_.y);
    float ox = (w - design_.x * scale) / 2, oy = (h - design_.y * scale) / 2;
    float x = (fx * w - ox) / scale, y = (fy * h - oy) / scale;
    return {x, design_.y - y};
  }

  // Maps SDL's finger ids to small numbers counting up from 1, since 0 is the mouse. A press
  // creates the number; a move or release looks it up.
  int FingerId(SDL_FingerID f, bool create) {
    auto it = fingers_.find(f);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;  // never pressed: the engine ignores it
    int id = nextFinger_++;
    fingers_[f] = id;
    return id;
  }

  Tex MakeTexture(const std::uint8_t* px, int w, int h) {
    Tex t;
    // The surface refers to the caller's pixels without copying them, and the texture takes its
    // own copy. So px has to live just until this function returns. A row is w * 4 bytes without
    // padding.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(px), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return t;
    t.tex = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (t.tex) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    t.w = w;
    t.h = h;
    return t;
  }

  // The reference stays good while other pictures are added, because map nodes do not move.
  // RegisterPicture with the same name ends it, so it should not be kept beyond the draw call.
  const Tex& Texture(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    Rgba img;
    bool ok = false;
    PictureBytes a;
    if (Assets().MakePicture(name, a) && a.Width > 0 && a.Height > 0 && a.Width <= 8192 && a.Height <= 8192 &&
        a.Rgba.size() == static_cast<std::size_t>(a.Width) * static_cast<std::size_t>(a.Height) * 4) {
      img = {a.Width, a.Height, std::move(a.Rgba)};
      ok = true;
    }
    // The picture is used when both sides are 1 to 8192 and the byte count matches them exactly,
    // as MakeTexture would otherwise read past the buffer. The placeholder is stored under the
    // missing name, so the log line appears once and not in each frame.
    if (!ok) {
      Log("Picture: no picture named " + name + "; drawing a placeholder");
      img = Placeholder();
    }
    return textures_[name] = MakeTexture(img.px.data(), img.w, img.h);
  }

  const AssetSource& Assets() const {
    // Until Attach has run there is no engine to ask, and this empty source answers instead.
    static const NoAssets none;
    return engine_ ? engine_->Assets() : none;
  }

  Mix_Chunk* Chunk(const std::string& name) {
    auto it = chunks_.find(name);
    // A stored null is returned too, so a clip that failed once is neither tried nor logged again.
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    ClipSamples clip;
    // SDL takes the buffer size as an int: a longer clip is refused rather than cut short.
    if (Assets().MakeClip(name, clip) && !clip.Samples.empty() && clip.Samples.size() < (1u << 29) &&
        clip.SampleRate > 0 && clip.SampleRate <= 384000) {
      // The sample limit of 2^29 keeps the file at no more than 2^30 bytes plus the 44-byte
      // header, which fits the int cast below.
      auto wav = Wav(clip.Samples, clip.SampleRate);
      SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
      // The 1 makes the mixer close the stream. The chunk holds its own converted samples, so wav
      // may go away at the end of this block.
      if (rw) c = Mix_LoadWAV_RW(rw, 1);
    }
    if (!c) Log("Sound: no clip named " + name + "; it stays silent");
    return chunks_[name] = c;
  }

  TTF_Font* Font(int px) {
    px = std::clamp(px, 4, 256);
    auto it = fonts_.find(px);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = nullptr;
    // One failed open sets fontMissing_, so other sizes do not try the same file again or repeat
    // the message. Their null is stored like a font.
    if (!fontMissing_ && TTF_WasInit()) {
      f = TTF_OpenFont(kFontFile, px);
      if (!f) {
        fontMissing_ = true;
        Log(std::string("Text: cannot open the font ") + kFontFile + " (install fonts-dejavu-core); labels are not drawn");
      }
    }
    return fonts_[px] = f;
  }

  static SDL_Color ToColor(const Color& c, float alpha) {
    // Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. Without the clamp a
    // value above 1 would not fit the byte. Tint and object opacity are multiplied before
    // rounding.
    auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a * alpha)};
  }

  static float AxisLength(float x, float y) { return std::sqrt(x * x + y * y); }

  void DrawPicture(const Picture& p, const Affine& m, float alpha) {
    const Tex* tex = nullptr;
    float w = p.Size.x, h = p.Size.y;
    if (!p.Resource.empty()) {
      tex = &Texture(p.Resource);
      // Only {0, 0} asks for the picture's own size. A picture that has shrunk to nothing in one
      // direction (a guide line of no length) draws nothing: at its own size a line texture would
      // cover the screen.
      if (w == 0 && h == 0) {
        w = static_cast<float>(tex->w);
        h = static_cast<float>(tex->h);
      }
    }
    if (w <= 0 || h <= 0) return;
    // The pivot is a fraction of the size: 0.5, 0.5 on a 100 by 40 picture puts the lower-left
    // corner at (-50, -20), so the object's origin is in the middle.
    float x0 = -p.Pivot.x * w, y0 = -p.Pivot.y * h;
    SDL_Color col = ToColor(p.Tint, alpha);
    if (col.a == 0) return;
    auto vert = [&](float lx, float ly) {
      Vec2 s = m.Apply({lx, ly});
      SDL_Vertex v;
      v.position = {s.x, s.y};
      v.color = col;
      v.tex_coord = {(lx - x0) / w, 1.0f - (ly - y0) / h};  // image row 0 is the top
      return v;
    };
    std::vector<SDL_Vertex>& verts = verts_;  // reused: no allocation per picture per frame
    verts.clear();
    // A full turn takes the plain rectangle path below. The amount is rounded as in DrawSignature;
    // if the two differed, the gate could skip a visible change.
    if (p.Fill == FillMethod::Radial360 && DrawnFillAmount(p.FillAmount) < 1) {
      float amount = DrawnFillAmount(p.FillAmount);
      if (amount <= 0) return;
      // A fan from the centre, clockwise from the top, through the rectangle's corners.
      float cx = x0 + w / 2, cy = y0 + h / 2, hw = w / 2, hh = h / 2;
      float end = amount * 2 * kPi;
      // Angle from straight up to the upper right corner, a quarter of pi for a square. The other
      // three corners follow from symmetry in rising order, so the angles stay sorted.
      float corner = std::atan2(hw, hh);
      float angles[6] = {0};
      std::size_t count = 1;
      for (float c : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (c < end) angles[count++] = c;
      // A square at 0.25 ends at pi / 2, past one corner: the angles are 0, pi / 4 and pi / 2,
      // which makes two triangles. The most there can be is the start, four corners and the end,
      // exactly the array's six places.
      angles[count++] = end;
      auto edge = [&](float a) {
        float dx = std::sin(a), dy = std::cos(a);
        // Distance along the ray to the nearer of the two sides it heads for. Straight up dx is 0,
        // so that side counts as endlessly far and the result is hh, the middle of the top edge.
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
        return Vec2{cx + dx * t, cy + dy * t};
      };
      for (std::size_t i = 0; i + 1 < count; ++i) {
        Vec2 a = edge(angles[i]), b = edge(angles[i + 1]);
        verts.push_back(vert(cx, cy));
        verts.push_back(vert(a.x, a.y));
        verts.push_back(vert(b.x, b.y));
      }
    } else {
      // The software renderer maps texture coordinates wrongly in triangles over a texture more
      // than 1024 pixels wide or high: such pictures are drawn as a grid of smaller quads.
      const int cols = tex && tex->w > 512 ? (tex->w + 255) / 256 : 1;
      // Rounds up to cells of at most 256 texture pixels: 600 gives (600 + 255) / 256 = 3, while
      // 512 still gives one.
      const int rows = tex && tex->h > 512 ? (tex->h + 255) / 256 : 1;
      for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
          // One cell's right edge and the next one's left edge come from the same expression, so
          // no seam opens between them.
          const float xa = x0 + w * i / cols, xb = x0 + w * (i + 1) / cols;
          const float ya = y0 + h * j / rows, yb = y0 + h * (j + 1) / rows;
          SDL_Vertex a = vert(xa, ya), b = vert(xb, ya), c = vert(xb, yb), d = vert(xa, yb);
          verts.insert(verts.end(), {a, b, c, a, c, d});
        }
      }
    }
    // Without a texture the vertex colours alone fill the shape; this is how plain boxes and the
    // caret are drawn.
    SDL_RenderGeometry(renderer_, tex ? tex->tex : nullptr, verts.data(), static_cast<int>(verts.size()),
                       nullptr, 0);
  }

  // wrapPx > 0 breaks the text into lines of at most that many pixels, aligned as `align`.
  // Looked up for every label in every frame: the key is built in a reused buffer.
  const Tex* TextTexture(std::string_view text, int px, int wrapPx, Align align) {
    // Size, wrap width and alignment all change the rendered image, so they belong to the key; the
    // colour does not, because it is applied when drawing. The text comes last, so separators
    // inside it cannot shift the other fields.
    textKey_.clear();
    textKey_ += std::to_string(px);
    textKey_ += '\x1f';
    textKey_ += std::to_string(wrapPx);
    textKey_ += '\x1f';
    textKey_ += static_cast<char>('0' + static_cast<int>(align));
    textKey_ += '\x1f';
    textKey_ += text;
    auto it = texts_.find(textKey_);
    if (it != texts_.end()) {
      it->second.used = frame_;
      return &it->second;
    }
    // Entries used in this frame are passed over, so a frame showing more than 600 texts lets the
    // map grow beyond the limit.
    if (texts_.size() >= kMaxTexts) {
      // Labels that count every frame must not grow this forever; what this frame shows stays.
      for (auto k = texts_.begin(); k != texts_.end();) {
        if (k->second.used == frame_) {
          ++k;
          continue;
        }
        SDL_DestroyTexture(k->second.tex);
        k = texts_.erase(k);
      }
    }
    TTF_Font* f = Font(px);
    if (!f) return nullptr;
    const std::string utf8(text);
    SDL_Surface* s = nullptr;
    if (wrapPx > 0) {
      // The alignment is a setting of the font object, which labels of the same size share, so it
      // is set again before each wrapped rendering.
      TTF_SetFontWrappedAlign(f, align == Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                 : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_CENTER);
      s = TTF_RenderUTF8_Blended_Wrapped(f, utf8.c_str(), SDL_Color{255, 255, 255, 255},
                                         static_cast<Uint32>(wrapPx));
    } else {
      s = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    }
    // Stored even when rendering failed, with a null tex that DrawText tests for. The failure is
    // then not repeated in each frame.
    Tex t;
    t.used = frame_;
    if (s) {
      t.tex = SDL_CreateTextureFromSurface(renderer_, s);
      t.w = s->w;
      t.h = s->h;
      SDL_FreeSurface(s);
    }
    return &texts_.emplace(textKey_, t).first->second;
  }

  void DrawText(const std::string& text, float size, const Color& tint, Align align, const Affine& m, float alpha,
                float wrapWidth = 0) {
    if (text.empty()) return;
    // Length of the transformed y axis, thus the vertical scale without rotation or sign: at 100
    // pixels per unit, size 0.24 becomes a 24-pixel font. Text is rendered at its final size
    // rather than stretched, and below 4 pixels it is left out.
    float pxPerUnit = AxisLength(m.c, m.d);
    int px = static_cast<int>(std::lround(size * pxPerUnit));
    if (px < 4) return;
    const std::string_view shown = std::string_view(text).substr(0, 1000);
    // A non-finite or absurd wrap width draws the text on one line.
    const float wrap = wrapWidth * pxPerUnit;
    const int wrapPx = std::isfinite(wrap) && wrap >= 1 && wrap < 100000 ? static_cast<int>(wrap) : 0;
    const Tex* t = TextTexture(shown, px, wrapPx, align);
    if (!t || !t->tex) return;
    SDL_Color c = ToColor(tint, alpha);
    // The texture was rendered in white and may serve several labels. Tint and opacity stay set on
    // it, so they are written before each copy.
    SDL_SetTextureColorMod(t->tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t->tex, c.a);
    // Just the origin is transformed, so text stays upright on a rotated object. With the origin
    // at x = 200 and a width of 80, the left edge is 200, 160 or 120 for left, centre and right.
    Vec2 o = m.Apply({0, 0});
    float x = align == Align::Left ? o.x : align == Align::Right ? o.x - t->w : o.x - t->w / 2.0f;
    SDL_FRect dst{x, o.y - t->h / 2.0f, static_cast<float>(t->w), static_cast<float>(t->h)};
    SDL_RenderCopyF(renderer_, t->tex, nullptr, &dst);
  }

  void DrawInput(const Object& o, const InputField& in, const Affine& m, float alpha) {
    auto area = o.EffectiveHitArea();
    Rect r = area ? *area : Rect{-150, -20, 300, 40};
    if (!o.GetPicture()) {
      Picture box;
      box.Size = {r.w, r.h};
      // Turns the rectangle's corner into a pivot so that DrawPicture gets back to it: for the
      // fallback above, 150 / 300 and 20 / 40 are both 0.5.
      box.Pivot = {-r.x / r.w, -r.y / r.h};
      box.Tint = {0.95f, 0.95f, 0.95f, 1};
      DrawPicture(box, m, alpha);
    }
    bool focus = focused_ == &o;
    float size = r.h * 0.55f;
    // A shift in the field's own units, applied before m: at a height of 40 the text size is 22
    // and the indent 8.8, vertically centred.
    Affine left = Affine{1, 0, 0, 1, r.x + size * 0.4f, r.y + r.h / 2}.Then(m);
    if (in.Text.empty()) {
      if (!focus) DrawText(in.Placeholder, size, {0.5f, 0.5f, 0.5f, 1}, Align::Left, left, alpha);
    } else {
      DrawText(in.Text, size, {0.1f, 0.1f, 0.1f, 1}, Align::Left, left, alpha);
    }
    // Must be the same expression as the caret value in Render; otherwise the gate would skip the
    // frame in which the caret appears or goes.
    if (focus && (frame_ / 30) % 2 == 0) {
      float textW = 0;
      if (!in.Text.empty()) {
        float pxPerUnit = AxisLength(m.c, m.d);
        // The same key as the drawn text above, so it finds that texture instead of making another.
        if (const Tex* t = TextTexture(std::string_view(in.Text).substr(0, 1000),
                                       static_cast<int>(std::lround(size * pxPerUnit)), 0, Align::Left))
          textW = pxPerUnit > 0 ? t->w / pxPerUnit : 0;
      }
      Picture caret;
      caret.Size = {2, r.h * 0.6f};
      caret.Tint = {0.1f, 0.1f, 0.1f, 1};
      DrawPicture(caret, Affine{1, 0, 0, 1, r.x + size * 0.4f + textW + 2, r.y + r.h / 2}.Then(m), alpha);
    }
  }

  SdlOptions opt_;
  Engine* engine_ = nullptr;
  // Stands in until Attach reads the engine's configuration.
  Vec2 design_{1280, 720};
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_GameController* pad_ = nullptr;
  bool audioOk_ = false;
  bool fontMissing_ = false;
  long long frame_ = 0;
  // Borrowed pointers, fetched anew at the start of Render; nothing should read them between
  // frames, when the objects may be gone.
  Object* focused_ = nullptr;
  std::vector<Object*> drawList_;
  RedrawGate redraw_{kIdleRedrawFrames};
  std::map<std::string, Tex> textures_;
  // Apart from textures_ because its entries can be swept out and made again, while a picture set
  // by RegisterPicture has no source to come back from.
  std::map<std::string, Tex, std::less<>> texts_;
  std::string textKey_;
  std::vector<SDL_Vertex> verts_;
  std::map<int, TTF_Font*> fonts_;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 1;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const SdlOptions& options) {
  auto b = std::make_unique<SdlBackend>(options);
  // A failed start drops the half-built object, and its destructor releases whatever Init had
  // already opened.
  if (!b->Init()) return nullptr;
  return b;
}

}  // namespace host::sdl
