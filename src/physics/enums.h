// Enumerations shared by the whole game that the table needs itself.
#pragma once

// Life state of a ball.
enum class BallState { Alive = 0, Hole = 1, Pocket = 2, HoleFall = 3 };

// What the table is doing: nothing, the shooter aims, or a shot is in progress.
enum class EPoolState { None = 0, CueRotate = 1, Moving = 2 };

// The game mode; the table keeps its own copy.
enum class EPoolMode { Single1 = 0, Single2 = 1, Arcade = 2, Online = 3, Tutorial = 4, Training = 5, Replay = 6 };

// Argument of the table's notification to the match controller.
enum class EActionType { Init = 0, Shoot = 1 };
