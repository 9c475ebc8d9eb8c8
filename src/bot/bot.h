// The computer opponent: plans one shot from the table as it stands (legal and reachable balls,
// a ghost-ball pot for each ball and pocket, the pot nearest to its pocket) and plays it after a
// fixed delay with the cue animation and a fixed impulse. Same table, same shot: nothing here
// draws random numbers or reads a clock.
//
// Timing runs on whatever frame loop the owner drives: call Update(frameTime) once per displayed
// frame (or plug the host's game clock into Clock). After CalculateShoot(client):
//   +2 s  Shoot(): the cue turns towards the planned direction (animated);
//   +1 s  the cue pulls back to Force / MaxForce;
//   +1 s  the table goes to the moving state and the cue ball gets unit(Direction) x Force.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "bot/bot_cue.h"
#include "bot/search.h"
#include "physics/ball.h"
#include "physics/vector.h"

class CPool;

// The bot player's shot record, as far as the bot reads it.
struct CBotShootInfo {
  int ForceLevel = 0;
  double MaxForce = 60;
  double MinForce = 40;
};

// The bot player's per-game record: its group code (-1 open, 1 solids, 9 stripes, 8 the eight
// ball) and its shot record. The match layer's player record is copied into it with From().
struct CBotClient {
  int TargetId = -1;
  CBotShootInfo ShootInfo;

  // Copies the fields the bot reads from any record shaped like the match's player record
  // (TargetId, ShootInfo.ForceLevel, ShootInfo.MaxForce, ShootInfo.MinForce).
  template <class PoolClientT>
  static CBotClient From(const PoolClientT& poolClient) {
    CBotClient c;
    c.TargetId = poolClient.TargetId;
    c.ShootInfo.ForceLevel = poolClient.ShootInfo.ForceLevel;
    c.ShootInfo.MaxForce = poolClient.ShootInfo.MaxForce;
    c.ShootInfo.MinForce = poolClient.ShootInfo.MinForce;
    return c;
  }
};

// One pot candidate: an object ball and a pocket it can be sent into.
struct AimInfo {
  double DistanceToHole = 0.0;   // ball centre to the pocket mouth's midpoint
  double DistanceToBall0 = 0.0;  // ball centre to the cue ball's centre (kept, not used to choose)
  CVector3 AimDirection;         // unit direction from the cue ball's centre to the ghost-ball point
  const CBall* Ball = nullptr;
  int HoleIndex = -1;            // which pocket, in table order
  AimInfo() = default;
  AimInfo(double distanceToHole, double distanceToBall0, const CVector3& aimDirection, const CBall* ball,
          int holeIndex = -1)
      : DistanceToHole(distanceToHole), DistanceToBall0(distanceToBall0), AimDirection(aimDirection), Ball(ball),
        HoleIndex(holeIndex) {}
};

// Where the shot sequence stands.
enum class EBotStage {
  Idle = 0,      // nothing pending
  Planned = 1,   // waiting the 2 seconds before Shoot
  Turning = 2,   // the cue has been told to turn; 1 second to the pull-back
  Charging = 3,  // the cue has been told to pull back; 1 second to the strike
};

class CBot {
 public:
  // The bot of the running "Game" scene: the first one created, until it is destroyed.

  static constexpr double SHOOT_DELAY = 2.0;   // from the plan to Shoot
  static constexpr double TURN_TIME = 1.0;     // from the turn to the pull-back
  static constexpr double CHARGE_TIME = 1.0;   // from the pull-back to the strike
  // A right angle in single precision: a ball at most this far off the direction lies ahead.
  static constexpr double AHEAD_ANGLE = 1.5707963705062866;

  explicit CBot(CPool* pool = nullptr, IBotCue* cue = nullptr);
  CBot(const CBot&) = delete;
  CBot& operator=(const CBot&) = delete;

  CPool* Pool = nullptr;
  IBotCue* Cue = nullptr;
  double Force = 0.0;
  int ForceLevel = 0;
  double MaxForce = 0.0;
  double MinForce = 0.0;
  CVector3 Direction;  // planned unit direction; zero when no target was found
  CBotClient PoolClient;
  // 1 plays the plan above; 2 to 5 search (bot/search.h) and choose the force and spin too.
  int Level = bot::kDefaultLevel;
  // Pots whose cut is thinner than this (the cosine between the cue ball's path and the object
  // ball's way to the pocket) are not played; -1 keeps every cut with the cue ball behind the ball.
  double MinCutCosine = -1.0;
  // The limit unattended players use (the house player, autoplay): cos 85 degrees.
  static constexpr double kUnattendedMinCutCosine = 0.0872;
  // Optional game clock (seconds). Without it the bot counts the frame times given to Update.
  std::function<double()> Clock;

  // Stores the client, plans the shot into Direction and schedules Shoot 2 seconds later. A plan
  // still pending is replaced, so one turn never gives two strikes.
  void CalculateShoot(const CBotClient& client);
  // The planning alone: the chosen direction, or zero.
  CVector3 CalculateShoot() const;

  // Legal, not yet pocketed object balls the cue ball can reach in a straight line, by number.
  std::vector<const CBall*> GetAllLegalBalls() const;
  static bool IsLegalBall(int TargetId, int BallId);
  // The direction from the cue ball to the nearest ball on the cloth the group may hit first, zero
  // when there is none: the stroke of a player who is snookered and must still play.
  static CVector3 NearestLegalBall(const CPool& Table, int TargetId);
  bool CanDirectlyHitBall(const CBall& ball) const;
  // True when the first object ball met along the ray from startPoint in direction is `ball`.
  bool CanDirectlyHitBall(const CVector3& direction, const CBall& ball, const CVector3& startPoint) const;
  // The pockets `ball` can be potted into from where the cue ball lies, in pocket order.
  std::vector<AimInfo> AimToTheHoles(const CBall& ball) const;

  // The scheduled strike: (levels above 1: searches the shot,) turns the cue, sizes the impulse
  // and starts the shooting routine.
  void Shoot();
  // The routine's first step runs at once; the rest follow on Update.
  void SimulateShooting(const CVector3& direction, double cueRotation, double force);

  // Advances the pending sequence by one displayed frame.
  void Update(float frameTime);
  // Drops whatever is pending (the match ended, the scene is leaving, the turn was taken away).
  void Cancel();

  EBotStage GetStage() const { return stage_; }
  bool IsBusy() const { return stage_ != EBotStage::Idle; }
  // Seconds until the next step of the sequence is due (0 when idle or overdue).
  double TimeToNextStep() const;
  // The cue's rotation and the impulse of the shot under way (valid from Shoot on).
  double GetCueRotation() const { return cueRotation_; }
  // The searched plan of the pending shot (levels above 1; Simulated is 0 otherwise).
  const bot::ShotPlan& GetPlan() const { return plan_; }

 private:
  double Now() const;
  bool Due() const;
  // The cue's aim when the table entered the aiming state, recomputed when there is no cue.
  CVector3 ResetAim() const;
  void Strike();
  // Levels above 1: replaces Direction with the searched shot and keeps its force and spin.
  void RunSearch();

  EBotStage stage_ = EBotStage::Idle;
  double clock_ = 0.0;  // sum of frame times seen by Update
  double due_ = 0.0;
  double cueRotation_ = 0.0;
  CVector3 shotDirection_;
  double shotForce_ = 0.0;
  bot::ShotPlan plan_;
  bool searched_ = false;
  std::unique_ptr<bot::Search> search_;
  const CPool* searchTable_ = nullptr;
};
