// The game's data as the server keeps it (channels and stakes, shop catalogue, quests, starting and
// free gold, levels and titles) and the operator's limits. Loaded from a JSON file (--config); every
// key is optional and falls back to the defaults below, so a partial file is valid.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rackmoor::server {

struct ChannelConfig {
  int Id = 0;
  int Type = 0;
  std::string Name;
  double MinBet = 0, MaxBet = 0, MinToPlay = 0;
  int LevelUnlock = 0;
};

struct CueConfig {
  int Id = 0;
  std::string Name;
  int Force = 0, Aim = 0, Spin = 0, Time = 0;
  double Cost = 0;
};

struct TableConfig {
  int Id = 0;
  std::string Name;
  double Cost = 0;
};

struct QuestConfig {
  std::string Id;  // at most 20 bytes: the quest list's field width
  int Type = 0;
  std::string Name, Description;
  double Bonus = 0;
  int Total = 1;
  // What advances it: "do" (the player's do button), or a counter the match code advances
  // ("matches", "wins").
  std::string Counter = "matches";
};

struct MailConfig {
  std::string Title, Body;
};

struct TitleConfig {
  int MinLevel = 1;
  int Id = 0;
  std::string Name;
};

struct Limits {
  int Threads = 1;
  int IdleTimeoutSeconds = 1800;  // signed in, nothing received (the client sends no heartbeat)
  int LoginTimeoutSeconds = 30;   // connected, not signed in
  std::size_t SendQueueBytes = 512 * 1024;
  double RequestsPerSecond = 40;  // sustained, per connection
  double RequestBurst = 80;
  int MaxConnections = 20000;
  int FailedLoginsBeforeClose = 5;
};

// A gold pack of the store and the gold its receipt pays.
struct PackConfig {
  std::string ProductId;
  double Gold = 0;
};

// Rewarded video and gold packs (server/rewards.h).
struct RewardConfig {
  double VideoGold = 250;
  int VideoClaimsPerDay = 10;
  int VideoIntervalSeconds = 60;
  // Ed25519 public keys (64 hex digits) of the stores whose receipts are trusted. None by default:
  // no receipt verifies until an operator names its store.
  std::vector<std::string> StoreKeys;
  std::vector<PackConfig> Packs{{"pinwell.game.rackmoor.iap1", 20000},
                                {"pinwell.game.rackmoor.iap2", 40000},
                                {"pinwell.game.rackmoor.iap3", 100000},
                                {"pinwell.game.rackmoor.iap4", 200000},
                                {"pinwell.game.rackmoor.iap5", 400000}};
  const PackConfig* FindPack(std::string_view ProductId) const;
};

struct GameConfig {
  double StartingGold = 5000;
  int StartCue = 1;
  int StartTable = 0;
  double FreeGoldAmount = 500;
  int FreeGoldIntervalSeconds = 4 * 3600;
  int MaxFriends = 50;
  int AvatarCount = 12;  // built-in avatars 0..AvatarCount-1
  int HouseLevel = 1;    // "house_level": the house players' opponent level, 1 to 5
  std::vector<ChannelConfig> Channels;
  std::vector<CueConfig> Cues;
  std::vector<TableConfig> Tables;
  std::vector<QuestConfig> Quests;
  std::vector<MailConfig> WelcomeMail;
  std::vector<TitleConfig> Titles;
  std::vector<int> LevelExp;  // level L starts above LevelExp[L-1]
  Limits Net;
  RewardConfig Rewards;

  const CueConfig* FindCue(int Id) const;
  const TableConfig* FindTable(int Id) const;
  const QuestConfig* FindQuest(std::string_view Id) const;
  const ChannelConfig* FindChannel(int Id) const;
  int LevelOf(int Exp) const;
  int ExpOfLevel(int Level) const;  // experience where Level starts
  const TitleConfig& TitleOf(int Level) const;
};

// The built-in defaults (the same as data/server.json).
GameConfig DefaultConfig();
// Reads a JSON file over the defaults; on failure Error says which key or why, and nothing is returned.
std::optional<GameConfig> LoadConfig(const std::string& Path, std::string& Error);
std::optional<GameConfig> ParseConfig(const std::string& Json, std::string& Error);

}  // namespace rackmoor::server
