// The training panel's table editing: Move drags a ball to a new spot (refused where it would
// overlap another ball or leave the cloth), Remove takes a tapped ball off the table and a tap on
// the tray brings one back; Save and Load keep the table as a drill (match/drill.h). While a mode
// is on, the table waits (no cue, no power bar) and this component takes every press on it.
//
// Keyboard: M move, X remove, N / Shift+N next / previous ball, arrows nudge the chosen ball
// (Move; Shift for larger steps), Delete or Enter takes it off (Remove), B brings the last
// removed ball back, S save, L load, R rack; Escape leaves the mode first.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "host/component.h"
#include "host/input.h"
#include "physics/vector.h"

namespace host {
class Object;
}
class CPool;

namespace match {

class DrillEditor final : public host::Component {
 public:
  enum class EMode { None, Move, Remove };

  CPool* Pool = nullptr;
  host::Object* Marker = nullptr;        // world ring around the chosen ball
  host::Object* Status = nullptr;        // canvas label: the mode's hint and the last result
  host::Object* ButtonMove = nullptr;    // lit while its mode is on
  host::Object* ButtonRemove = nullptr;
  // Re-racks the table (the panel's rack button, the R key).
  std::function<void()> OnRack;
  // Where Save and Load go; empty: DrillPath().
  std::filesystem::path File;

  // Pick radius around a ball's centre, table units.
  static constexpr double kPickRadius = 0.75;
  static constexpr double kNudge = 0.1;
  static constexpr double kNudgeShift = 0.5;
  // Presses at or right of this x are on the tray.
  static constexpr double kTrayX = 16.9;

  static constexpr const char* TEXT_MOVE = "Move: drag a ball to a new spot";
  static constexpr const char* TEXT_REMOVE = "Remove: tap a ball to take it off, tap the tray to bring one back";
  static constexpr const char* TEXT_WAIT = "Wait until the balls stop";
  static constexpr const char* TEXT_CUE_STAYS = "The cue ball stays on the table";
  static constexpr const char* TEXT_NO_ROOM = "No room there";
  static constexpr const char* TEXT_TRAY_EMPTY = "The tray is empty";
  static constexpr const char* TEXT_SAVED = "Drill saved";
  static constexpr const char* TEXT_LOADED = "Drill loaded";
  static constexpr const char* TEXT_KEYS = "M move  X remove  S save  L load  R rack";

  void Awake() override;
  void OnPointerDown(const host::PointerEvent& e) override;
  void OnDrag(const host::PointerEvent& e) override;
  void OnPointerUp(const host::PointerEvent& e) override;

  EMode Mode() const { return mode_; }
  // Turns a mode on (the other off), or off when it is on already. Refused while balls roll.
  void ToggleMode(EMode mode);
  void SetMode(EMode mode);

  // The operations the pointer and the keys share; each reports in the status line.
  bool MoveBall(int id, const CVector3& to);
  bool RemoveBall(int id);
  // Brings a ball in the tray back to the cloth (the last one taken off when id is -1), near the
  // foot spot. Returns the ball's id, -1 when the tray is empty.
  int BringBack(int id = -1);
  bool Save();
  bool Load();
  bool LoadFrom(const std::filesystem::path& file);

  int Selected() const { return selected_; }
  void Select(int id);
  void SelectNext(int step);
  const std::string& StatusText() const { return status_; }

 private:
  bool Training() const;
  bool TableAtRest() const;
  void OnKey(const host::KeyEvent& k);
  void Say(const std::string& text);
  void ShowMarker();
  std::filesystem::path DrillFile() const;
  int BallAt(const CVector3& p) const;   // alive ball under the point, -1 none
  int TrayBallAt(const CVector3& p) const;
  EMode mode_ = EMode::None;
  int selected_ = -1;
  int dragging_ = -1;
  int pointerId_ = -1;
  std::string status_;
};

}  // namespace match
