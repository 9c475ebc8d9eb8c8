/*
 * Reads recorded frames and single shots from disk, keeps finished frames as files in one folder,
 * and hands a chosen recording to the next table scene. A load goes from file to bytes to a
 * ReplayLoad, which waits in a single pending slot until it is taken. Saved frames are addressed
 * by key, and SavedFramePath turns a key into a path or refuses it. On the table,
 * FrameReplayController begins the replay in Start, advances it every fixed step and reports the
 * result once.
 */
#include "match/replay.h"

#include <algorithm>
#include <ctime>

#include "controls/match_link.h"
#include "host/file_util.h"
#include "host/log.h"
#include "host/paths.h"
#include "model/app_links.h"
#include "model/global.h"
#include "physics/pool.h"
#include "physics/shot_record.h"

namespace match {

namespace {

std::optional<ReplayLoad> g_pending;
bool g_saving = false;

constexpr const char* kExtension = ".rkframe";

// A key becomes a file name, so only ASCII letters, digits, '-' and '_' pass. Dots and path
// separators fail, which keeps the file directly inside the replay folder. 64 characters are
// accepted, 65 are not.
bool ValidKey(const std::string& key) {
  if (key.empty() || key.size() > 64) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

class ReplayLink final : public model::IReplayLink {
 public:
  std::vector<std::string> SavedFrames() override { return SavedFrameKeys(); }
  bool HasRecord(const std::string& Key) override {
    const auto path = SavedFramePath(Key);
    // With an error code the query reports a failure as false instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
  }
  bool PlayRecord(const std::string& Key) override {
    const auto path = SavedFramePath(Key);
    if (path.empty()) {
      host::Log("Replay: no saved frame named " + Key);
      return false;
    }
    ReplayLoad load = LoadReplayFile(path);
    if (!load.Ok) {
      host::Log("Replay: " + load.Error);
      return false;
    }
    // The recording and the mode must be in place before LoadScene, because the scene takes them
    // as it builds. The failure returns above leave both unchanged.
    SetPendingReplay(std::move(load));
    CGlobal::PoolMode = EPoolMode::Replay;
    controls::LoadScene("Game");
    return true;
  }
};

ReplayLink g_link;
core::Registration<model::IReplayLink> g_registration;

}  // namespace

ReplayLoad LoadReplayBytes(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  ReplayLoad r;
  // The content picks the format, not the file name: bytes that are no frame record are tried as a
  // single shot.
  if (physics::IsFrameRecord(bytes.data(), bytes.size())) {
    physics::FrameRecordResult f = physics::ParseFrameRecord(bytes);
    if (!f.Ok) {
      r.Error = name + ": " + f.Error;
      return r;
    }
    r.Ok = true;
    r.IsFrame = true;
    r.Frame = std::move(f.Frame);
    return r;
  }
  const RecordedShotResult s = ParseRecordedShot(bytes, ERecordCheck::Strict);
  if (!s.Ok) {
    r.Error = name + ": " + s.Error;
    return r;
  }
  r.Ok = true;
  // The parsed shot is dropped after the check; the raw bytes are kept because the table does its
  // own set-up from them.
  r.ShotAsset = bytes;
  return r;
}

ReplayLoad LoadReplayFile(const std::filesystem::path& file) {
  std::string text, error;
  const host::ReadResult read = host::ReadRegularFile(file, MAX_REPLAY_FILE_BYTES, text, error);
  if (read != host::ReadResult::Ok) {
    ReplayLoad r;
    r.Error = "cannot read replay file \"" + file.string() + "\": " + (read == host::ReadResult::Missing ? "no such file" : error);
    return r;
  }
  return LoadReplayBytes(std::vector<std::uint8_t>(text.begin(), text.end()), file.string());
}

void SetPendingReplay(ReplayLoad load) { g_pending = std::move(load); }

std::optional<ReplayLoad> TakePendingReplay() {
  // Moving from an optional leaves it engaged, so without the reset HasPendingReplay would stay
  // true.
  std::optional<ReplayLoad> out = std::move(g_pending);
  g_pending.reset();
  return out;
}

bool HasPendingReplay() { return g_pending.has_value(); }

// ---- Saved frames ----

void SetFrameSaving(bool on) { g_saving = on; }
bool FrameSavingEnabled() { return g_saving; }

std::filesystem::path ReplayDir() {
  const auto dir = host::DataDir();
  return dir.empty() ? dir : dir / "replays";
}

std::filesystem::path SavedFramePath(const std::string& key) {
  const auto dir = ReplayDir();
  if (dir.empty() || !ValidKey(key)) return {};
  return dir / (key + kExtension);
}

// A missing folder gives an empty list. Files with another extension or an invalid key are
// skipped, and sorting through reverse iterators puts the largest key first.
std::vector<std::string> SavedFrameKeys() {
  std::vector<std::string> keys;
  const auto dir = ReplayDir();
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return keys;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().extension() != kExtension) continue;
    const std::string key = e.path().stem().string();
    if (ValidKey(key)) keys.push_back(key);
  }
  // Keys begin with the UTC time, so the name order is the time order.
  std::sort(keys.rbegin(), keys.rend());
  return keys;
}

// The mode becomes part of the key, so it may hold only key characters. The time stamp takes 16
// characters and the dash one, which leaves 47 of the 64 for the mode.
std::optional<std::string> SaveFrame(const physics::FrameRecord& frame, const std::string& mode) {
  const auto dir = ReplayDir();
  if (dir.empty() || !host::EnsureDir(dir)) {
    host::Log("Replay: no data directory; the frame is not saved");
    return std::nullopt;
  }
  char when[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // UTC keeps the name order equal to the time order even when local clocks are set back.
  gmtime_r(&now, &tm);
  std::strftime(when, sizeof when, "%Y%m%dT%H%M%SZ", &tm);
  std::string key = std::string(when) + "-" + mode;
  // Two frames within one second keep both.
  for (int n = 2; std::filesystem::exists(SavedFramePath(key)) && n < 100; ++n) key = std::string(when) + "-" + mode + "-" + std::to_string(n);
  const auto path = SavedFramePath(key);
  if (path.empty()) return std::nullopt;
  const std::vector<std::uint8_t> bytes = physics::EncodeFrameRecord(frame);
  std::string error;
  if (!host::WriteFileAtomic(path, std::string(bytes.begin(), bytes.end()), 0600, error)) {
    host::Log("Replay: cannot save " + path.string() + ": " + error);
    return std::nullopt;
  }
  std::error_code ec;
  const std::vector<std::string> keys = SavedFrameKeys();
  // Keys come newest first, so with 21 files only keys[20], the oldest, goes. A failed removal is
  // ignored; the new frame is already saved.
  for (std::size_t i = MAX_SAVED_FRAMES; i < keys.size(); ++i) std::filesystem::remove(SavedFramePath(keys[i]), ec);
  host::Log("Replay: frame of " + std::to_string(frame.Shots.size()) + " shots saved as " + key);
  return key;
}

void InstallReplayLink() { g_registration.Register(&g_link); }

void RemoveReplayLink() { g_registration.Reset(); }

// ---- Playback ----

FrameReplayController::FrameReplayController(CPool& pool, physics::FrameRecord frame)
    : replay_(std::make_unique<physics::FrameReplay>(pool, std::move(frame))) {}

FrameReplayController::~FrameReplayController() = default;

void FrameReplayController::Start() {
  if (replay_) replay_->Begin();
}

void FrameReplayController::FixedUpdate(float) {
  // Advance stands before reported_ in the test, so the replay is still stepped after the result
  // was shown; the flag only stops a second popup.
  if (!replay_ || !replay_->Advance() || reported_) return;
  reported_ = true;
  const std::string text = replay_->Matches() ? "Replay finished: the table matches the record"
                                                          : "Replay finished: the table differs from the record";
  host::TracePopup("Notice", text);
}

void HandleTextFile::Start() {
  host::Log("Length = " + std::to_string(Asset.size()));
  // A 16-bit little-endian integer; an asset too short for one reads as 0.
  int value = 0;
  // The cast through 16 bits restores the sign: bytes FE FF give 0xFFFE, which reads as -2.
  if (Asset.size() >= 2) value = static_cast<std::int16_t>(static_cast<std::uint16_t>(Asset[0] | (Asset[1] << 8)));
  host::Log("Num ball = " + std::to_string(value));
}

}  // namespace match
