// Links to the process-wide shell components of the app layer (sound manager, scene loader), which
// the layers below it (controls, match, popups, online) call. The app component implements the
// interface and registers itself in Instance while it exists; a null Instance means "not alive" and
// the caller skips its call.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/link.h"

// The clip roster of the sound manager, in declaration order.
enum class ESfx {
  SfxBall,
  SfxCushion,
  SfxCueWeak,
  SfxCueStrong,
  SfxPocket,
  SfxRack,
  SfxRunner,
  SfxButton,
  SfxTurn,
  SfxButtonBack,
  SfxPopup,
  SfxMusicHome,
  SfxMusicLobby,
  SfxMatching,
  SfxMatchFound,
  SfxCoin,
  SfxWin,
  SfxLose,
  SfxShootNice,
  SfxShootFoul,
  SfxClock,
};

// The clip resource of each roster entry: the names the generated sounds are registered under.
inline constexpr std::array<std::string_view, static_cast<int>(ESfx::SfxClock) + 1> SFX_CLIP_NAMES = {
    "SfxBall",       "SfxCushion",    "SfxCueWeak",    "SfxCueStrong", "SfxPocket",
    "SfxRack",       "SfxRunner",     "SfxButton",     "SfxTurn",      "SfxButtonBack",
    "SfxPopup",      "SfxMusicHome",  "SfxMusicLobby", "SfxMatching",  "SfxMatchFound",
    "SfxCoin",       "SfxWin",        "SfxLose",       "SfxShootNice", "SfxShootFoul",
    "SfxClock",
};

// "" for a value outside the roster.
inline constexpr std::string_view SfxClipName(ESfx Clip) {
  const auto i = static_cast<std::size_t>(Clip);
  return i < SFX_CLIP_NAMES.size() ? SFX_CLIP_NAMES[i] : std::string_view{};
}

namespace model {

class ISoundManager {
 public:
  virtual ~ISoundManager() = default;
  // One-shot effect at SoundVolume x Volume.
  virtual void PlaySingle(ESfx Clip, double Volume = 1.0) = 0;
  virtual void PlaySoundButton() = 0;
  // 0: home music, otherwise the matchmaking music.
  virtual void PlayMusic(int Type) = 0;
  virtual void StopMusic() = 0;
  virtual void Vibrate() = 0;

  static inline core::Slot<ISoundManager> Instance;
};

class ISceneLoader {
 public:
  virtual ~ISceneLoader() = default;
  // Hides the global popups, then replaces the current scene by the named one.
  virtual void LoadScene(const std::string& Name) = 0;
  virtual void LoadSceneHome() = 0;

  static inline core::Slot<ISceneLoader> Instance;
};

// Saved recordings of finished frames, for the match history: a frame the player finished on this
// device is kept under a key ("<UTC time>-<mode>", e.g. "20261223T161500Z-online") and can be
// played back on the table. Implemented by the match layer (match/replay.h).
class IReplayLink {
 public:
  virtual ~IReplayLink() = default;
  // Keys of the saved frames, newest first.
  virtual std::vector<std::string> SavedFrames() = 0;
  virtual bool HasRecord(const std::string& Key) = 0;
  // Loads the "Game" scene replaying that frame; false (and one log line) when it cannot be read.
  virtual bool PlayRecord(const std::string& Key) = 0;

  static inline core::Slot<IReplayLink> Instance;
};

}  // namespace model
