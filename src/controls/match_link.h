// What the shot controls ask of the match controller above them. The match controller registers
// itself in controls::IMatchLink::Instance while it lives; null means no match is running and the calls are
// skipped (the turn gate then stays open only in the modes that need no match logic).
#pragma once

#include <string>

#include "core/link.h"
#include "model/app_links.h"
#include "physics/enums.h"
#include "physics/vector.h"

class CPool;

namespace controls {

class IMatchLink {
 public:
  static inline core::Slot<IMatchLink> Instance;

  // The player on turn is the local player (Turn is Me in the current match logic).
  virtual bool IsLocalPlayerTurn() const = 0;
  // A match logic exists and ClientId is the ClientId of the player on turn.
  virtual bool IsTurnClient(int ClientId) const = 0;

  // Online relay of the player's control changes; each does nothing outside online play.
  virtual void OnUpdateCue(double r, bool Force) = 0;
  virtual void OnMoveBall0(const CVector2& v, bool Force, bool FinishMove) = 0;
  virtual void OnUpdateSpin(const CVector2& v, bool Force) = 0;
  virtual void OnUpdateCharge(double d, bool Force) = 0;
  // The stroke of an online match, reported to the server (impulse and spin point).
  virtual void RequestShoot(double fx, double fy, double sx, double sy) = 0;

  // The tutorial's progress and its move to the power bar.
  virtual int GetTutorialStep() const = 0;
  virtual void ShowTutorialForce() = 0;

 protected:
  IMatchLink() = default;
  IMatchLink(const IMatchLink&) = delete;
  IMatchLink& operator=(const IMatchLink&) = delete;
  virtual ~IMatchLink() = default;
};

// The turn gate of the cue control, the power bar and the spin panel: against the computer and
// online only the local player acts; in every other mode whoever holds the device.
bool TurnGateOpen(const CPool* pool);

// Plays a one-shot effect through the sound manager (which applies the player's sound volume);
// straight to the host when no sound manager is alive (tools, tests).
void PlaySfx(ESfx clip, double volume = 1.0);
// Loads a scene through the scene loader (which hides the global popups first), else directly.
void LoadScene(const std::string& name);

}  // namespace controls
