// The table: geometry and racks, the collision pass, the fixed step, the table state and the
// per-shot and per-frame records the rules read. Usable headless: every outside link may be null.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/link.h"
#include "physics/ball.h"
#include "physics/enums.h"
#include "physics/pocket.h"
#include "physics/pool_links.h"
#include "physics/random.h"
#include "physics/table_layout.h"
#include "physics/vector.h"

class CPool {
 public:
  // Length of one fixed simulation step, single precision as the engine keeps it. Chosen with
  // MAX_SHOT_SPEED so that the fastest ball travels half a diameter per step.
  static constexpr float FIXED_STEP = 1.0f / 120.0f;
  // Highest cue-ball speed a stroke may give (units per second); Shoot scales faster impulses down.
  static constexpr double MAX_SHOT_SPEED = 60.0;
  static constexpr int BALL_COUNT = 16;
  static constexpr int EDGE_COUNT = 41;
  static constexpr int HOLE_COUNT = 6;
  static constexpr double CENTER_Y = -1.47;
  static constexpr double HEAD_SPOT_X = -7.45;
  static constexpr double FOOT_SPOT_X = 7.45;

  // The table of the running match scene; set and cleared by the game layer.
  static inline core::Slot<CPool> Instance;  // the game's table (the match table registers it)

  explicit CPool(const TableLayout& layout);
  ~CPool();
  CPool(const CPool&) = delete;
  CPool& operator=(const CPool&) = delete;

  // --- geometry and racks ---
  std::array<CBall, BALL_COUNT> BallList;
  std::array<CVector3, EDGE_COUNT> EdgeList;   // raw outline markers (widened), for the aiming guide
  std::array<CHole, HOLE_COUNT> HoleList;
  std::array<CVector3, EDGE_COUNT> PointList;  // outline rounded to two decimals: what the physics uses
  std::array<std::array<CVector3, 2>, HOLE_COUNT> HoleSegmentList;
  std::vector<CVector3> PositionList;          // the free layout
  std::vector<std::uint8_t> DataAsset;         // recorded shot for the Replay mode
  EPoolMode PoolMode = EPoolMode::Online;

  // Once, when the table starts: replay set-up or free-layout capture, then the derived geometry.
  void Start();
  void InitBall8();
  void InitBallFree();
  void InitBallTutorial();
  void InitBall(int Id, double x, double y, bool Alive);
  void SetBallPosition(int Id, const CVector3& Position);
  void UpdateTable(int TableId);

  // --- collision pass ---
  // The pass with its early rejections (the one the fixed step runs).
  void CollisionDetection() { CollisionPass<true>(); }
  // The same pass testing every pocket, segment, vertex and pair: the reference the early
  // rejections must match bit for bit.
  void CollisionDetectionReference() { CollisionPass<false>(); }
  bool CheckBallTouchCushion(CBall& Ball, const CVector3& p1, const CVector3& p2, CVector3& NewPosition,
                             CVector3& NewVelocity);
  bool CheckBallTouchCorner(CBall& Ball, const CVector3& p, const CVector3& n1, const CVector3& n2,
                            CVector3& NewPosition, CVector3& NewVelocity);
  bool CheckBallTouchBall(const CBall& Ball1, const CBall& Ball2) const;

  // --- simulation loop and state ---
  // The table's fixed step (collision pass and ball steps, or the end of the shot).
  void FixedUpdate();
  // One whole tick as the host runs it: the table's fixed step, then the tray's.
  void Tick() {
    FixedUpdate();
    ObjectPocket.FixedUpdate();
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
  void SetCurrentDeltaTime(float dt) { CurrentDeltaTime = dt; }
  float GetCurrentDeltaTime() const { return CurrentDeltaTime; }

  // Copies the dynamic state (balls, records, tray, state) of another table built from the same
  // layout, e.g. for a lookahead; links are not copied.
  void CopyStateFrom(const CPool& other);

  // --- shot and frame records ---
  EPoolState PoolState = EPoolState::None;
  bool IsTouchBall = false;
  bool IsTouchCushion = false;
  std::set<int> TouchCushionBalls;
  int FirstTouchId = -1;
  std::vector<CBall*> BallsFall;
  std::vector<CBall*> BallsInPocket;
  bool IsFirstShoot = false;
  bool IsFirstFall = false;
  bool IsShootFoul = false;
  int TargetId = -1;
  bool IsBall0Curve = false;
  int StepCount = 0;

  // --- links (null = absent) ---
  PocketController ObjectPocket;  // owned: the tray is part of the simulation
  IPoolListener* Listener = nullptr;
  IPoolSound* Sound = nullptr;
  ICueLink* ObjectCue = nullptr;
  ISpinLink* ObjectSpin = nullptr;
  IForceLink* ObjectForce = nullptr;
  IPoolView* View = nullptr;
  // The rack's uniform integer source; a fixed-seed generator until the host plugs its own in.
  RandomIntSource RackRandom;

  void SetSound(IPoolSound* s) {
    Sound = s;
    ObjectPocket.Sound = s;
  }

 private:
  void PlaySound(EPoolSound clip, double volume) {
    if (Sound) Sound->PlayOneShot(clip, volume);
  }
  void PutInPlay(CBall& b);
  int RackDraw(int min, int max);
  void StartReplay();

 public:
  // Rebuilds HoleSegmentList, PointList and the cached per-table geometry (segment normals, the
  // rejection grid) from EdgeList. Anything that edits EdgeList or PointList must call it.
  void BuildDerivedGeometry();

 private:
  template <bool kFast>
  void CollisionPass();
  void CaptureBall(CBall& B, CHole& H);

  // One outline segment moved inward by a radius: the line a ball centre must not cross.
  struct Segment {
    CVector3 a, c, n;
    double ux = 0, uy = 0, length = 0;  // unit direction a->c and its length
  };
  struct Vertex {
    CVector3 p, n1, n2, toPrev, toNext;
    double normalsAngle = 0;  // GetAngle(n1, n2)
  };
  // A cell of the rejection grid: what a ball whose centre lies in the cell, travelling at most
  // kGridTravel in this step, could possibly touch. Bit i stands for segment i+1 (from PointList[i]
  // to PointList[i+1]), vertex i, pocket i.
  struct Cell {
    std::uint64_t segments = 0;
    std::uint64_t vertices = 0;
    std::uint32_t holes = 0;
  };
  static constexpr double kGridX0 = -20.0, kGridY0 = -14.0, kGridCell = 1.0;
  static constexpr int kGridW = 40, kGridH = 26;
  static constexpr double kGridTravel = 1.0;
  const Cell* FindCell(const CVector3& p) const;
  bool CushionTest(CBall& Ball, const Segment& s, CVector3& NewPosition, CVector3& NewVelocity);
  bool CornerTest(CBall& Ball, const Vertex& v, CVector3& NewPosition, CVector3& NewVelocity);

  std::array<Segment, EDGE_COUNT - 1> segments_{};
  std::array<Vertex, EDGE_COUNT> vertices_{};
  std::vector<Cell> grid_;
  bool lastVertexRepeatsFirst_ = false;

  float CurrentDeltaTime = FIXED_STEP;
  CSeededRandom defaultRandom_{0};
};
