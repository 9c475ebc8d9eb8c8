// A server table and its clients in one process: every packet goes through the codec as bytes,
// in order, and time is a number the test moves.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wire/protocol.h"
#include "physics/table_layout.h"
#include "referee/match.h"
#include "referee/sim_client.h"

namespace tablerig {

using CPacket = rackmoor::wire::CPacket;
namespace CCommon = rackmoor::wire;

inline const TableLayout& Layout() {
  static const TableLayout layout = [] {
    const TableLayoutResult r = LoadTableLayout(DefaultTableLayoutPath(RACKMOOR_DATA_DIR));
    EXPECT_TRUE(r.Ok) << r.Error;
    return r.Layout;
  }();
  return layout;
}

// As the framer hands a packet over: a fresh, zero-filled copy of the payload.
inline CPacket Wire(const CPacket& out) {
  CPacket in;
  in.SetReceived(out.Length, out.Id,
                 std::span<const std::uint8_t>(out.PacketBuffer.data(), static_cast<std::size_t>(out.BufferLength)));
  return in;
}

class Rig : public referee::IMatchHost {
 public:
  explicit Rig(referee::CMatchConfig config = {}, double stake = 100, std::uint64_t seed = 77) : config_(config) {
    match = std::make_unique<referee::CMatch>(config_, Layout(), 1, stake, seed, *this);
  }

  // IMatchHost
  void Send(int ClientId, const CPacket& Packet) override {
    inbox[ClientId].push_back(Wire(Packet));
    sent[ClientId].push_back(Packet.Id);
    if (Packet.Id == rackmoor::wire::pool::MT_BIA_SET_TURN && !clients.empty() && ClientId == clients.begin()->first) {
      CPacket in = Wire(Packet);
      turns.push_back(matchwire::ReadTurn(in));
    }
  }
  void Log(const std::string& Line) override { logs.push_back(Line); }
  void CommitResult(const referee::CMatchResult& r, std::function<void(bool, double, double)> Done) override {
    double after[2];
    for (int c = 0; c < 2; ++c) {
      gold[r.Players[c].AccountId] += r.Players[c].GoldAdd;
      after[c] = gold[r.Players[c].AccountId];
    }
    ledger += r.Fee;
    results.push_back(r);
    Done(commitOk, after[0], after[1]);
  }
  // As the server does it: the re-play runs later, after whatever else is queued.
  void Simulate(std::function<void()> Run, std::function<void()> Finish) override {
    if (!DeferReplays) return IMatchHost::Simulate(std::move(Run), std::move(Finish));
    replays.push_back({std::move(Run), std::move(Finish)});
  }
  void RunReplays() {
    auto jobs = std::move(replays);
    replays.clear();
    for (auto& [run, finish] : jobs) {
      run();
      finish();
    }
  }

  referee::CSimClient& AddClient(int clientId, std::int64_t account, double startGold = 1000) {
    clients[clientId] = std::make_unique<referee::CSimClient>(Layout(), clientId);
    gold[account] = startGold;
    referee::CPlayerInfo p;
    p.ClientId = clientId;
    p.AccountId = account;
    p.UserName = "u" + std::to_string(account);
    p.RealName = p.UserName;
    p.Gold = startGold;
    infos[clientId] = p;
    EXPECT_GE(match->Seat(p, now), 0);
    return *clients[clientId];
  }

  // Delivers everything queued, both ways, until nothing moves; then ticks the table.
  void Pump() {
    for (int round = 0; round < 10000; ++round) {
      bool moved = false;
      for (auto& [id, box] : inbox) {
        while (!box.empty()) {
          CPacket p = box.front();
          box.pop_front();
          moved = true;
          auto it = clients.find(id);
          if (it == clients.end() || dropped.count(id)) continue;
          std::vector<CPacket> out;
          it->second->OnPacket(p, out);
          for (CPacket& o : out) {
            if (Tamper) Tamper(id, o);
            CPacket in = Wire(o);
            match->OnMessage(id, in, now);
          }
        }
      }
      if (!moved) {
        if (!AutoReplay || replays.empty()) return;
        RunReplays();
      }
    }
    FAIL() << "the rig did not settle";
  }
  void Advance(double seconds, double step = 0.25) {
    for (double t = 0; t < seconds; t += step) {
      now += step;
      match->Tick(now);
      Pump();
    }
  }
  // Plays until a result arrived (or the time ran out).
  bool PlayFrame(double maxSeconds = 3600) {
    const std::size_t before = results.size();
    for (double t = 0; t < maxSeconds && results.size() == before; t += 1.0) Advance(1.0);
    return results.size() > before;
  }
  void Deliver(int from, const CPacket& p) {
    CPacket in = Wire(p);
    match->OnMessage(from, in, now);
    Pump();
  }
  int Count(int clientId, int id) const {
    auto it = sent.find(clientId);
    if (it == sent.end()) return 0;
    return static_cast<int>(std::count(it->second.begin(), it->second.end(), id));
  }

  // Lets a test rewrite what a client sends (the cheating client).
  std::function<void(int, CPacket&)> Tamper;
  bool DeferReplays = false;  // strikes are re-played when nothing else moves (AutoReplay) or by RunReplays
  bool AutoReplay = true;
  std::vector<std::pair<std::function<void()>, std::function<void()>>> replays;
  referee::CMatchConfig config_;
  std::unique_ptr<referee::CMatch> match;
  std::map<int, std::unique_ptr<referee::CSimClient>> clients;
  std::map<int, referee::CPlayerInfo> infos;
  std::map<int, std::deque<CPacket>> inbox;
  std::map<int, std::vector<int>> sent;
  std::set<int> dropped;
  std::vector<matchwire::CTurn> turns;  // every turn message, as the first client got it
  std::vector<std::string> logs;
  std::vector<referee::CMatchResult> results;
  std::map<std::int64_t, double> gold;
  double ledger = 0;
  bool commitOk = true;
  double now = 0;
};

}  // namespace tablerig
