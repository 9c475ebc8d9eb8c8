#include "tools/match_runner.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "bot/bot.h"
#include "host/host.h"
#include "match/game_controller.h"
#include "match/game_scene.h"
#include "match/pool_table.h"
#include "model/global.h"
#include "model/lobby.h"
#include "online/pool_game.h"
#include "physics/pool.h"

namespace match_runner {

namespace {

// Frames while balls roll: long enough to be quick, and every fixed step still runs (the engine
// below keeps the whole catch-up), so the physics is the same as at any frame rate.
constexpr float kMovingFrame = 0.1f;
constexpr float kMinFrame = 1.0f / 60;
// Game time a single turn may take before the table counts as stuck: the bot's four seconds, the
// turn timer's thirty and a long roll, with room to spare.
constexpr float kStuckTurnTime = 180;

struct GameRecord {
  int Winner = -1;  // seat (chair), -1 none
  int Breaker = -1;  // seat that broke, when the runner chose it
  int Shots = 0;
  bool Finished = false;
  std::string Stall;  // why an unfinished frame stopped
  std::string Ended;  // how a finished frame ended
  std::map<std::string, int> Fouls;
};

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string FoulsJson(const std::map<std::string, int>& fouls) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, n] : fouls) {
    if (!first) out += ",";
    first = false;
    out += Json(name) + ":" + std::to_string(n);
  }
  return out + "}";
}

}  // namespace

std::string Run(const Config& config) {
  host::SetLogToStderr(false);
  CGlobal::ResetToDefaults();
  CLobby::Instance() = CLobby();
  CLobby::Instance().Me.RealName = "Seat One";
  CGlobal::PoolMode = EPoolMode::Single1;
  CPoolGame::CreateSingleGame(true);

  host::EngineConfig cfg;
  cfg.MaxFrameTime = 10;            // waits are skipped in one frame
  cfg.MaxFixedStepsPerFrame = 1 << 20;  // and no fixed step is ever dropped
  host::Engine engine(cfg);
  engine.RegisterScene("Home", {{}, [](host::Scene&) {}});
  match::GameSceneOptions options;
  options.TableLayoutPath = config.LayoutPath;
  match::RegisterGameScene(engine, options);
  host::SeedRandom(config.Seed);
  std::vector<GameRecord> games;
  if (!engine.Start("Game")) return "{\"error\":\"the game scene did not start\"}";
  engine.Advance(kMinFrame);
  GameController* gc = GameController::Instance;
  auto* table = match::PoolTable::Instance.Get();
  if (!gc || !table || !gc->Bot) return "{\"error\":\"the game scene has no match controller\"}";
  CPool& pool = table->Pool();
  gc->Rules.BotPlaysEverySeat = true;
  const bool levels = config.LevelA > 0 && config.LevelB > 0;
  if (levels) {
    gc->BotLevelFor = [&config](const CGameClient& seat) { return seat.Chair == 1 ? config.LevelB : config.LevelA; };
  }

  GameRecord* current = nullptr;
  float turnClock = 0;
  gc->OnDecision = [&](const CShotOutcome& out) {
    if (!current) return;
    turnClock = 0;
    if (out.Foul != EShootFoul::Timeout) ++current->Shots;
    if (out.Foul != EShootFoul::None) ++current->Fouls[ShootFoulName(out.Foul)];
    if (out.GameOver) {
      current->Finished = true;
      current->Winner = out.Winner ? out.Winner->Chair : -1;
      current->Ended = out.Winner == out.Shooter ? "8-ball potted" : "8-ball foul";
    }
  };

  for (int g = 0; g < config.Games; ++g) {
    games.emplace_back();
    current = &games.back();
    // Each frame's rack comes from its own seed, whatever the frames before it did.
    host::SeedRandom(config.Seed * 1000003ULL + static_cast<std::uint64_t>(g));
    if (levels) {
      // The previous winner would break again; the seats take turns instead, so neither level
      // gets the break's advantage more often.
      if (auto* game = CPoolGame::Current(); game && game->GameClientList.size() >= 2) {
        current->Breaker = g % 2;
        game->LastWinner = &game->GameClientList[static_cast<std::size_t>(g % 2)];
      }
    }
    gc->StartGame();
    turnClock = 0;
    while (!current->Finished && current->Shots < config.MaxShots) {
      float frame = kMovingFrame;
      if (pool.GetPoolState() == EPoolState::CueRotate) {
        // Aiming: jump to the bot's next step (or, with no plan, to the turn timer's end).
        frame = gc->Bot->IsBusy() ? static_cast<float>(gc->Bot->TimeToNextStep()) : 1.0f;
        frame = std::max(frame, kMinFrame);
      }
      engine.Frame(frame);
      turnClock += frame;
      if (turnClock > kStuckTurnTime) {
        current->Stall = "stuck: no decision for " + std::to_string(static_cast<int>(kStuckTurnTime)) +
                         " s in table state " + std::to_string(static_cast<int>(pool.GetPoolState()));
        break;
      }
    }
    if (!current->Finished && current->Stall.empty()) current->Stall = "shot limit";
  }
  current = nullptr;
  gc->OnDecision = nullptr;
  gc->BotLevelFor = nullptr;

  int finished = 0;
  std::map<std::string, int> totals;
  std::ostringstream list;
  for (std::size_t i = 0; i < games.size(); ++i) {
    const GameRecord& r = games[i];
    finished += r.Finished;
    for (const auto& [k, n] : r.Fouls) totals[k] += n;
    if (i) list << ",";
    list << "{\"game\":" << i << ",\"finished\":" << (r.Finished ? "true" : "false")
         << ",\"winner\":" << (r.Winner >= 0 ? std::to_string(r.Winner) : "null") << ",\"shots\":" << r.Shots
         << ",\"fouls\":" << FoulsJson(r.Fouls);
    if (r.Breaker >= 0) list << ",\"breaker\":" << r.Breaker;
    if (r.Finished) list << ",\"ended\":" << Json(r.Ended);
    else list << ",\"stall\":" << Json(r.Stall);
    list << "}";
  }
  std::ostringstream out;
  out << "{\"games\":" << games.size() << ",\"finished\":" << finished << ",\"seed\":" << config.Seed
      << ",\"max_shots\":" << config.MaxShots << ",\"fouls\":" << FoulsJson(totals);
  if (levels) {
    // Keyed by level; a level playing itself counts both seats' wins under its one key.
    int winsA = 0, winsB = 0;
    for (const GameRecord& r : games)
      if (r.Finished && r.Winner >= 0) ++(r.Winner == 1 ? winsB : winsA);
    out << ",\"levels\":[" << config.LevelA << "," << config.LevelB << "],\"wins_by_level\":{";
    if (config.LevelA == config.LevelB) out << "\"" << config.LevelA << "\":" << winsA + winsB;
    else out << "\"" << config.LevelA << "\":" << winsA << ",\"" << config.LevelB << "\":" << winsB;
    out << "}";
  }
  out << ",\"frames\":[" << list.str() << "]}";
  CGlobal::ResetToDefaults();
  return out.str();
}

}  // namespace match_runner
