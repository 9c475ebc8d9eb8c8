// Recorded-shot replay on the real table: loading a recorded frame (or a single recorded shot),
// the frames saved when they finish, the component that plays a frame back in the "Game" scene,
// and the diagnostic HandleTextFile.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/component.h"
#include "physics/frame_record.h"

class CPool;

namespace match {

// A replay file as read for playback: a whole frame, or one shot in the single-shot layout.
struct ReplayLoad {
  bool Ok = false;
  std::string Error;  // names the file and, for a malformed one, the byte offset
  bool IsFrame = false;
  physics::FrameRecord Frame;
  std::vector<std::uint8_t> ShotAsset;  // the single-shot bytes for the table's own replay set-up
};

// Largest replay file read (a frame of the most shots is about 430 KB).
inline constexpr std::size_t MAX_REPLAY_FILE_BYTES = 1 << 20;

// A regular file of at most MAX_REPLAY_FILE_BYTES, strictly checked; nothing else is read.
ReplayLoad LoadReplayFile(const std::filesystem::path& file);
ReplayLoad LoadReplayBytes(const std::vector<std::uint8_t>& bytes, const std::string& name);

// What the next "Game" scene in Replay mode plays; taken (and cleared) by the scene as it builds.
void SetPendingReplay(ReplayLoad load);
std::optional<ReplayLoad> TakePendingReplay();
bool HasPendingReplay();

// ---- Saved frames ----

inline constexpr int MAX_SAVED_FRAMES = 20;
// Finished frames are written to the replay folder only while this is on: the game turns it on,
// tools and tests that play frames leave it off unless they want the files.
void SetFrameSaving(bool on);
bool FrameSavingEnabled();
// host::DataDir()/replays; empty when there is no data directory.
std::filesystem::path ReplayDir();
// Writes the frame as "<key>.rkframe" (atomically) and keeps only the newest MAX_SAVED_FRAMES.
// Returns the key, or nullopt (one log line) when it cannot be written.
std::optional<std::string> SaveFrame(const physics::FrameRecord& frame, const std::string& mode);
std::vector<std::string> SavedFrameKeys();  // newest first
std::filesystem::path SavedFramePath(const std::string& key);  // empty for a key that is no name of ours

// Registers the model::IReplayLink (model/app_links.h) the match history uses; the app calls it once.
void InstallReplayLink();
void RemoveReplayLink();

// Plays a recorded frame on the scene's table (added by the scene in Replay mode).
class FrameReplayController : public host::Component {
 public:
  FrameReplayController(CPool& pool, physics::FrameRecord frame);
  ~FrameReplayController() override;
  static constexpr int kExecutionOrder = -19;  // right after the table's step

  void Awake() override { SetExecutionOrder(kExecutionOrder); }
  void Start() override;
  void FixedUpdate(float fixedStep) override;
  // The table may go first: the replay (which restores the table's links) goes with the scene.
  void OnDestroy() override { replay_.reset(); }
  bool Alive() const { return replay_ != nullptr; }
  const physics::FrameReplay& Replay() const { return *replay_; }

 private:
  std::unique_ptr<physics::FrameReplay> replay_;
  bool reported_ = false;
};

// Diagnostic: logs the length of a data asset and its first 16-bit integer.
class HandleTextFile : public host::Component {
 public:
  explicit HandleTextFile(std::vector<std::uint8_t> asset) : Asset(std::move(asset)) {}
  std::vector<std::uint8_t> Asset;
  void Start() override;
};

}  // namespace match
