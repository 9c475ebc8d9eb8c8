// The table: the facade over the simulation's stages. Its state (balls, tray, records, table
// state) is a plain value, physics::TableState, that it derives from; beside it the table keeps
// the outline and pockets it was built from, the geometry derived from them, and its outside links.
//
// The stages, each in its own file:
//   rack.cpp            racks and layouts (eight-ball rack, free and tutorial layouts, replay)
//   table_geometry.*    derived geometry: rounded outline, offset segments, vertices, rejection grid
//   pocket_capture.*    a ball in play inside a pocket's radius falls
//   rail_contacts.*     cushion and corner tests and responses
//   ball_contacts.*     pair test and the exchange of normal components
//   collision_pass.cpp  the per-step pass that runs the stages above in order
//   integration.*       every ball's motion step
//   tray.*              the pocket tray
// Usable headless: every outside link may be null.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/link.h"
#include "physics/ball.h"
#include "physics/ball_contacts.h"
#include "physics/enums.h"
#include "physics/pool_links.h"
#include "physics/random.h"
#include "physics/shot_record.h"
#include "physics/table_geometry.h"
#include "physics/table_layout.h"
#include "physics/table_state.h"
#include "physics/tray.h"
#include "physics/vector.h"

class CPool : public physics::TableState {
 public:
  // Length of one fixed simulation step, single precision as the engine keeps it. Chosen with
  // MAX_SHOT_SPEED so that the fastest ball travels half a diameter per step.
  static constexpr float FIXED_STEP = physics::kFixedStep;
  // Highest cue-ball speed a stroke may give (units per second); Shoot scales faster impulses down.
  static constexpr double MAX_SHOT_SPEED = 60.0;
  // The game's ball count (cue ball and fifteen object balls). A table may hold more for the
  // benchmarks; the game, the rules and the bot only ever play with these.
  static constexpr int BALL_COUNT = 16;
  static constexpr int MAX_BALL_COUNT = 64;
  static constexpr int EDGE_COUNT = physics::kEdgeCount;
  static constexpr int HOLE_COUNT = physics::kHoleCount;
  static constexpr double CENTER_Y = -1.47;
  static constexpr double HEAD_SPOT_X = -7.45;
  static constexpr double FOOT_SPOT_X = 7.45;

  // The table of the running match scene; set and cleared by the game layer.
  static inline core::Slot<CPool> Instance;  // the game's table (the match table registers it)

  // `ballCount` (BALL_COUNT to MAX_BALL_COUNT) balls; those beyond the layout's sixteen take the
  // last ball's tuning and start at the origin.
  explicit CPool(const TableLayout& layout, int ballCount = BALL_COUNT);
  ~CPool();
  CPool(const CPool&) = delete;
  CPool& operator=(const CPool&) = delete;

  // The copyable state. Assigning one table's state to another table built from the same layout
  // (any links) is the whole copy the bot's look-ahead or the referee needs.
  physics::TableState& State() { return *this; }
  const physics::TableState& State() const { return *this; }
  int BallCount() const { return static_cast<int>(BallList.size()); }
  bool ValidId(int Id) const { return Id >= 0 && Id < BallCount(); }

  // --- geometry and racks ---
  std::array<CVector3, EDGE_COUNT> EdgeList;   // raw outline markers (widened), for the aiming guide
  std::array<CHole, HOLE_COUNT> HoleList;
  std::array<CVector3, EDGE_COUNT> PointList;  // outline rounded to two decimals: what the physics uses
  std::array<std::array<CVector3, 2>, HOLE_COUNT> HoleSegmentList;
  std::vector<std::uint8_t> DataAsset;         // recorded shot for the Replay mode

  // Once, when the table starts: replay set-up or free-layout capture, then the derived geometry.
  void Start();
  void InitBall8();
  void InitBallFree();
  void InitBallTutorial();
  void InitBall(int Id, double x, double y, bool Alive);
  void SetBallPosition(int Id, const CVector3& Position);
  void UpdateTable(int TableId);
  // Rebuilds HoleSegmentList, PointList and the cached per-table geometry (segment normals, the
  // rejection grid) from EdgeList. Anything that edits EdgeList or PointList must call it.
  void BuildDerivedGeometry();

  // --- collision pass ---
  // The pass with its early rejections (the one the fixed step runs).
  void CollisionDetection() { CollisionPass<true>(HasBallMoving()); }
  // The same pass testing every pocket, segment, vertex and pair: the reference the early
  // rejections must match bit for bit.
  void CollisionDetectionReference() { CollisionPass<false>(true); }
  bool CheckBallTouchCushion(CBall& Ball, const CVector3& p1, const CVector3& p2, CVector3& NewPosition,
                             CVector3& NewVelocity);
  bool CheckBallTouchCorner(CBall& Ball, const CVector3& p, const CVector3& n1, const CVector3& n2,
                            CVector3& NewPosition, CVector3& NewVelocity);
  bool CheckBallTouchBall(const CBall& Ball1, const CBall& Ball2) const;

  // --- simulation loop and state ---
  // The table's fixed step (collision pass and ball steps, or the end of the shot).
  void FixedUpdate();
  // The tray's fixed step.
  void TrayFixedUpdate() { ObjectPocket.FixedUpdate(BallList, Sound); }
  // One whole tick as the host runs it: the table's fixed step, then the tray's.
  void Tick() {
    FixedUpdate();
    TrayFixedUpdate();
    SyncViews();
  }
  void Shoot(const CVector3& Force);
  bool HasBallMoving() const;
  EPoolState GetPoolState() const { return PoolState; }
  void SetTableState(EPoolState state);
  int GetTargetId() const { return TargetId; }
  void SetTargetId(int id) { TargetId = id; }

  bool CheckBallFall(int Id) const;
  bool HasBallFall() const;
  bool HasBallFallNice() const;
  bool CheckBallInPocket(int Id) const;

  void RestoreBall0();
  void RestoreBall8();
  void RestoreBall(int Id, double x0, double y0);
  void KillBall(int Id);
  // Takes a ball out of play straight into the tray column's next free slot, at rest (a table set
  // up from a record: no roll through the pocket and the channel).
  void PlaceInTray(int Id);
  // A ball still in play but off the cloth once the shot has ended (pushed through a cushion by
  // another ball) goes back on the cloth: an object ball on the foot spot's line, the cue ball on
  // the head spot's, at the first free point. Run at every shot end, before the listener hears of it.
  void RespotBallsOffCloth();
  // The first point on the cloth near (fromX, CENTER_Y) where ball Id overlaps no other ball.
  CVector3 FreeSpot(int Id, double fromX) const;
  bool CheckOverlapBall(const CBall& BallCheck) const;
  bool CheckOverlapBall(int Id, const CVector3& Position) const;

  void Reset();

  void ShowCue();
  void HideCue();
  void ResetCue();
  void ResetSpin();
  void ResetForce();
  void ShowHand();
  void HideHand();
  void ShowForceBar(bool IsTutorial);
  void HideForceBar();
  void ShowGuide();
  void HideGuide();
  void ShowFxMiss(const std::vector<std::string>& Content, double x, double y);
  void ShowFxWinHole(const std::vector<std::string>& Content, double x, double y);
  void ShowFxFlyingText(const std::string& Content);

  // The engine's current delta time, seen by every ball's AddForce. FixedUpdate sets it to the fixed
  // step; frame-time callers (a stroke from an input handler) may set the frame time before Shoot.
  void SetCurrentDeltaTime(float dt);
  float GetCurrentDeltaTime() const { return CurrentDeltaTime; }

  // Copies the state of another table built from the same layout, e.g. for a look-ahead; links
  // are not copied, and this table's pictures are brought up to date.
  void CopyStateFrom(const CPool& other);

  // --- ball pictures (links; null = absent) ---
  void SetBallView(int Id, IBallView* view);
  IBallView* GetBallView(int Id) const;
  // Hands every ball's pending picture changes to its picture.
  void SyncViews() {
    if (hasBallViews_) SyncViewsNow();
  }
  // Per displayed frame: every ball's picture placed ahead of its step (display only).
  void UpdateFrame(float time, float fixedTime, float frameTime);

  // --- links (null = absent) ---
  IPoolListener* Listener = nullptr;
  IPoolSound* Sound = nullptr;
  ICueLink* ObjectCue = nullptr;
  ISpinLink* ObjectSpin = nullptr;
  IForceLink* ObjectForce = nullptr;
  IPoolView* View = nullptr;
  IShotObserver* ShotObserver = nullptr;
  // The rack's uniform integer source; a fixed-seed generator until the host plugs its own in.
  RandomIntSource RackRandom;

  void SetSound(IPoolSound* s) { Sound = s; }

 private:
  void PlaySound(EPoolSound clip, double volume) {
    if (Sound) Sound->PlayOneShot(clip, volume);
  }
  void PutInPlay(CBall& b);
  void PutBackInPlay(CBall& b);
  int RackDraw(int min, int max);
  void StartReplay();

 public:
  // The recorded-shot checks the simulator applies before it plays a file: every ball in play lies
  // inside the table's outline, the strike's speed is at most MAX_SHOT_SPEED. "" when the shot may
  // be played, else the fault (with its byte offset in the encoded file).
  std::string CheckRecordedShotOnTable(const RecordedShot& shot) const;
  // A finite point inside the table's outline.
  bool OnCloth(double x, double y) const;

 private:
  void SyncViewsNow();

  // `anyMoving`: some ball is moving (HasBallMoving), as the caller already knows.
  template <bool kFast>
  void CollisionPass(bool anyMoving);
  template <bool kFast>
  void BallTurn(int c, const physics::Cell* cell, double travelSq, bool rails);
  void CaptureBall(CBall& B, CHole& H);
  // What the corner test itself records for a ball in play that meets a corner.
  void CornerTestRecords(CBall& Ball);
  template <bool kFast>
  void BallContacts(int c);
  void Contact(int c, int j);

  physics::TableGeometry geometry_;
  physics::BallBroadPhase broad_;  // scratch of the fast pass
  std::vector<IBallView*> ballViews_;
  bool hasBallViews_ = false;
  CSeededRandom defaultRandom_{0};
};
