// A simulated match client: the protocol of a player's client without any screen. It keeps its
// own copy of the table, simulates every strike it sees, reports the table at rest, and plays
// its turns with the project's bot. The server's house player plans with the same planner, and
// the load tool and the referee's tests play whole frames with it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "wire/match_codec.h"
#include "wire/packet.h"
#include "physics/table_layout.h"
#include "rules/shot_table.h"

namespace referee {

using CPacket = rackmoor::wire::CPacket;

// The bot's stroke for a seat of this group on this table (direction from the planner, a
// medium-power impulse within any cue's reach).
// Level 1 plays the plain planner at a fixed impulse; higher levels search (bot/search.h) within
// MaxForce, the seat's full-power impulse.
matchwire::CStrike PlanStrike(CPool& Pool, int Group, int Level = 1, double MaxForce = 30.0);

class CSimClient {
 public:
  CSimClient(const TableLayout& Layout, int ClientId);

  int ClientId() const { return clientId_; }
  // Handles one message from the server; what the client sends back goes to Out.
  void OnPacket(CPacket& Packet, std::vector<CPacket>& Out);

  // What it has seen.
  int Seated = 0;
  bool InGame = false;
  int Results = 0;
  int LastPlace = 0;
  double Gold = 0;
  int Elo = 0;
  int Turns = 0;         // own turns played
  bool Rematch = true;   // after a result: ready again (else quit)
  bool Passive = false;  // lets its turns run out
  // When set, replaces the planned stroke (the cheating client's tests).
  std::function<matchwire::CStrike(CPool&)> Stroke;
  // Called after each own strike goes out (the load tool times the relay from here).
  std::function<void()> OnStruck;
  const CPool& Pool() const { return table_.Pool(); }
  // The report of the last shot it simulated.
  matchwire::CShotReport LastReport;

 private:
  void ApplyBall(const matchwire::CBallRecord& r);
  void PlayTurn(std::vector<CPacket>& Out);
  void PlayShot(double fx, double fy, double sx, double sy, std::vector<CPacket>& Out);

  int clientId_;
  rules::CShotTable table_;
  int group_ = -1;
  int groups_[2] = {-1, -1};  // by chair order of first sight: [own, opponent]
  int seats_ = 0;
};

}  // namespace referee
