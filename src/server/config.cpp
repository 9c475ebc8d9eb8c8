/*
 * Builds the game configuration from built-in defaults with a JSON text laid over them, and
 * answers lookups on the result. LoadConfig reads the file and hands its text to ParseConfig,
 * which starts from DefaultConfig and changes only what the text names: a single value left out
 * keeps its default, while a list that is present replaces the default list whole. The first bad
 * value ends the parse with a message in Error and no config, so a caller never gets a half-read
 * one. The start cue and table are matched against the catalogue last, once the lists they refer
 * to are final.
 */
#include "server/config.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "receipts/receipt.h"

namespace rackmoor::server {

namespace {

using nlohmann::json;

// LevelOf stops climbing at the first threshold not passed, so these must stay in ascending order.
// ParseConfig reads no key for them, so a config file cannot change them.
constexpr int kDefaultLevelExp[] = {1,100,210,360,550,807,1098,1437,1825,2264,2756,3303,3906,4568,5289,6073,6922,7837,8821,9876,11005,12321,13767,15339,17045,18894,20896,23065,25413,27957,30713,33699,36938,40451,44267,48413,52925,57839,63200,69056,75464,83997,94528,107220,122437,140730,162863,189879,223199,264771,317301,387766,463864,545918,634264,729257,831270,940693,1057938,1183435,1317636,1526900,1759600,2018120,2305082,2623370,2976157,3366933,4278190,4807539,5633070,6585340,7683401,8949161,10407816,12088338,14024049,16253266,18820056,21775094,26265413,31657105,38130486,45901934,55231101,66429571,79871245,96004804,115368664,138608927,173431359,216963109,271381546,339408383,424445759,530746348,663625995,829729504,1037362880};

// The file is outside input: every value is type-checked and range-checked, and a bad one names its key.
struct Reader {
  // Refers to the string given to ParseConfig, so a message written here reaches the caller
  // directly.
  std::string& Error;
  // A missing key counts as success and leaves Out as it was, which is how defaults survive. Where
  // is the path in front of the key: 1.5 for threads under "limits." gives "limits.threads: must
  // be a whole number".
  template <class T>
  bool Get(const json& Obj, const char* Key, T& Out, const std::string& Where) {
    if (!Obj.is_object() || !Obj.contains(Key)) return true;
    const json& v = Obj.at(Key);
    // The texts thrown here are only the tail of the message; the handler below puts the path and
    // key in front. It also catches what the JSON library throws during the conversion.
    try {
      if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) throw std::runtime_error("a text");
      } else if constexpr (std::is_same_v<T, double>) {
        if (!v.is_number() || !std::isfinite(v.get<double>())) throw std::runtime_error("a number");
      } else {
        // The check goes by how the number is written: 3.0 is refused for a whole number, while a
        // plain 3 is accepted where a double is read.
        if (!v.is_number_integer()) throw std::runtime_error("a whole number");
      }
      Out = v.get<T>();
      return true;
    } catch (const std::exception& e) {
      Error = Where + Key + ": must be " + e.what();
      return false;
    }
  }
};

// Returns Ok so that it can close a chain of reads joined by &&. Error is touched only on failure,
// so a passing check cannot wipe an earlier message.
bool Check(bool Ok, std::string& Error, const std::string& Text) {
  if (!Ok) Error = Text;
  return Ok;
}

}  // namespace

// This and the other Find methods scan in list order, so with a duplicate id the first entry wins.
// The pointer leads into the config's own vector: it is valid only while the config lives and that
// list is not changed.
const CueConfig* GameConfig::FindCue(int Id) const {
  for (const auto& c : Cues)
    if (c.Id == Id) return &c;
  return nullptr;
}
const TableConfig* GameConfig::FindTable(int Id) const {
  for (const auto& t : Tables)
    if (t.Id == Id) return &t;
  return nullptr;
}
const QuestConfig* GameConfig::FindQuest(std::string_view Id) const {
  for (const auto& q : Quests)
    if (q.Id == Id) return &q;
  return nullptr;
}
const PackConfig* RewardConfig::FindPack(std::string_view ProductId) const {
  for (const auto& p : Packs)
    if (p.ProductId == ProductId) return &p;
  return nullptr;
}

const ChannelConfig* GameConfig::FindChannel(int Id) const {
  for (const auto& c : Channels)
    if (c.Id == Id) return &c;
  return nullptr;
}

// A threshold must be exceeded, not just reached: with the default table 100 is still level 1, 101
// is level 2 and 211 is level 3. The result is at least 1, even with an empty table, and stops at
// the table's size.
int GameConfig::LevelOf(int Exp) const {
  int level = 1;
  while (level < static_cast<int>(LevelExp.size()) && Exp > LevelExp[static_cast<std::size_t>(level)]) ++level;
  return level;
}

// Level n maps to index n - 1 and is clamped at both ends: 0 or a negative level gives the first
// threshold, a level past the table gives the last.
int GameConfig::ExpOfLevel(int Level) const {
  if (LevelExp.empty()) return 0;
  const int i = std::clamp(Level - 1, 0, static_cast<int>(LevelExp.size()) - 1);
  return LevelExp[static_cast<std::size_t>(i)];
}

// Titles may be in any order: the scan keeps the highest MinLevel that Level reaches, and on a tie
// the later entry. With titles at 1, 10 and 20, level 15 gets the one at 10.
const TitleConfig& GameConfig::TitleOf(int Level) const {
  // Static, because the function returns a reference and this is what it returns when no title
  // fits.
  static const TitleConfig kNone{1, 0, ""};
  const TitleConfig* best = &kNone;
  for (const auto& t : Titles)
    if (Level >= t.MinLevel && t.MinLevel >= best->MinLevel) best = &t;
  return *best;
}

// ParseConfig starts from this for each text, so a change here also reaches files that leave the
// list out. The start cue and start table must stay in these lists, or such files fail the last
// check of ParseConfig.
GameConfig DefaultConfig() {
  GameConfig c;
  c.Channels = {{1, 0, "Rookie Room", 100, 100, 200, 0},   {2, 0, "Pro Room", 1000, 1000, 2000, 3},
                {3, 0, "Master Room", 10000, 10000, 20000, 10}, {4, 0, "Legend Room", 100000, 100000, 200000, 20}};
  c.Cues = {{1, "Beginner", 1, 1, 1, 1, 0},      {2, "Oak", 2, 2, 1, 1, 2000},        {3, "Maple", 3, 2, 2, 1, 5000},
            {4, "Ebony", 3, 3, 3, 2, 12000},     {5, "Carbon", 4, 4, 3, 2, 30000},    {6, "Titan", 5, 4, 4, 3, 80000},
            {7, "Dragon", 6, 5, 5, 3, 200000},   {8, "Phoenix", 7, 6, 6, 4, 500000}};
  c.Tables = {{0, "Classic Green", 0}, {1, "Royal Blue", 5000}, {2, "Crimson", 15000}, {3, "Midnight", 40000}};
  c.Quests = {{"PlayMatches", 0, "Regular", "Play 3 online matches", 300, 3, "matches"},
              {"WinMatches", 0, "Winner", "Win 5 online matches", 1000, 5, "wins"},
              {"InviteFriend", 1, "Social", "Invite a friend to play", 200, 1, "do"},
              {"LikeFanpage", 1, "Fan", "Visit the game's page", 100, 1, "do"}};
  c.WelcomeMail = {{"Welcome to Rackmoor", "Welcome! Your starting gold is on your account. Good luck at the table."}};
  c.Titles = {{1, 1, "Rookie"}, {10, 2, "Regular"}, {20, 3, "Shark"}, {40, 4, "Hustler"}, {60, 5, "Master"},
              {80, 6, "Legend"}};
  c.LevelExp.assign(std::begin(kDefaultLevelExp), std::end(kDefaultLevelExp));
  return c;
}

std::optional<GameConfig> ParseConfig(const std::string& Text, std::string& Error) {
  json j;
  try {
    j = json::parse(Text);
  } catch (const std::exception& e) {
    Error = std::string("not valid JSON: ") + e.what();
    return std::nullopt;
  }
  // Without this a text such as [] would pass as a config of pure defaults, because contains() is
  // false on anything but an object and Get skips it.
  if (!j.is_object()) {
    Error = "the top level must be an object";
    return std::nullopt;
  }
  GameConfig c = DefaultConfig();
  Reader r{Error};
  if (!r.Get(j, "starting_gold", c.StartingGold, "") || !r.Get(j, "start_cue", c.StartCue, "") ||
      !r.Get(j, "start_table", c.StartTable, "") || !r.Get(j, "max_friends", c.MaxFriends, "") ||
      !r.Get(j, "avatar_count", c.AvatarCount, "") || !r.Get(j, "house_level", c.HouseLevel, ""))
    return std::nullopt;
  // Runs whether or not the key was given, so a default outside 1 to 5 would be refused too.
  if (c.HouseLevel < 1 || c.HouseLevel > 5) {
    Error = "house_level: an opponent level from 1 to 5";
    return std::nullopt;
  }
  if (j.contains("free_gold")) {
    const json& f = j["free_gold"];
    if (!r.Get(f, "amount", c.FreeGoldAmount, "free_gold.") ||
        !r.Get(f, "interval_seconds", c.FreeGoldIntervalSeconds, "free_gold."))
      return std::nullopt;
  }
  // Reads one list of objects through readOne, which fills and checks a single entry. An absent
  // key keeps the default list; an empty list in the file leaves it empty.
  auto list = [&](const char* key, auto& out, auto&& readOne) -> bool {
    if (!j.contains(key)) return true;
    // The contains() test above has to come first: [] on a non-const json object would insert a
    // null under a missing key.
    const json& a = j[key];
    if (!a.is_array()) return Check(false, Error, std::string(key) + ": must be a list");
    out.clear();
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Each entry starts from its type's own initial values, not from the default entry with the
      // same id: a file's cue with only "id": 2 does not inherit the name "Oak".
      typename std::decay_t<decltype(out)>::value_type v{};
      const std::string where = std::string(key) + "[" + std::to_string(i) + "].";
      if (!a[i].is_object()) return Check(false, Error, where + ": must be an object");
      if (!readOne(a[i], v, where)) return false;
      out.push_back(std::move(v));
    }
    return true;
  };
  // The && chain stops at the first list that fails, so Error describes that failure. Lists
  // already replaced in c do not matter then, as c is dropped.
  const bool ok =
      list("channels", c.Channels,
           [&](const json& o, ChannelConfig& v, const std::string& w) {
             // The stakes are compared only after all reads succeeded, and a key left out takes
             // part with its initial value.
             return r.Get(o, "id", v.Id, w) && r.Get(o, "type", v.Type, w) && r.Get(o, "name", v.Name, w) &&
                    r.Get(o, "min_bet", v.MinBet, w) && r.Get(o, "max_bet", v.MaxBet, w) &&
                    r.Get(o, "min_to_play", v.MinToPlay, w) && r.Get(o, "level_unlock", v.LevelUnlock, w) &&
                    Check(v.MinBet >= 0 && v.MaxBet >= v.MinBet && v.MinToPlay >= 0, Error, w + ": bad stakes");
           }) &&
      list("cues", c.Cues,
           [&](const json& o, CueConfig& v, const std::string& w) {
             return r.Get(o, "id", v.Id, w) && r.Get(o, "name", v.Name, w) && r.Get(o, "force", v.Force, w) &&
                    r.Get(o, "aim", v.Aim, w) && r.Get(o, "spin", v.Spin, w) && r.Get(o, "time", v.Time, w) &&
                    r.Get(o, "cost", v.Cost, w) && Check(v.Cost >= 0, Error, w + "cost: must not be negative");
           }) &&
      list("tables", c.Tables,
           [&](const json& o, TableConfig& v, const std::string& w) {
             return r.Get(o, "id", v.Id, w) && r.Get(o, "name", v.Name, w) && r.Get(o, "cost", v.Cost, w) &&
                    Check(v.Cost >= 0, Error, w + "cost: must not be negative");
           }) &&
      list("quests", c.Quests,
           [&](const json& o, QuestConfig& v, const std::string& w) {
             // The id limit counts bytes, not characters, so a letter that takes two bytes in
             // UTF-8 uses up two of the 20.
             return r.Get(o, "id", v.Id, w) && r.Get(o, "type", v.Type, w) && r.Get(o, "name", v.Name, w) &&
                    r.Get(o, "description", v.Description, w) && r.Get(o, "bonus", v.Bonus, w) &&
                    r.Get(o, "total", v.Total, w) && r.Get(o, "counter", v.Counter, w) &&
                    Check(!v.Id.empty() && v.Id.size() <= 20, Error, w + "id: 1 to 20 bytes") &&
                    Check(v.Total >= 1 && v.Bonus >= 0, Error, w + ": total >= 1 and bonus >= 0");
           }) &&
      list("welcome_mail", c.WelcomeMail,
           [&](const json& o, MailConfig& v, const std::string& w) {
             return r.Get(o, "title", v.Title, w) && r.Get(o, "body", v.Body, w);
           }) &&
      list("titles", c.Titles, [&](const json& o, TitleConfig& v, const std::string& w) {
        return r.Get(o, "min_level", v.MinLevel, w) && r.Get(o, "id", v.Id, w) && r.Get(o, "name", v.Name, w);
      });
  if (!ok) return std::nullopt;
  if (j.contains("limits")) {
    const json& l = j["limits"];
    const std::string w = "limits.";
    // Read as a signed int first, so that a negative number is caught by the lower bound below.
    // Converted straight to size_t, -1 would become a huge value and pass.
    int sendQueue = static_cast<int>(c.Net.SendQueueBytes);
    if (!r.Get(l, "threads", c.Net.Threads, w) || !r.Get(l, "idle_timeout_seconds", c.Net.IdleTimeoutSeconds, w) ||
        !r.Get(l, "login_timeout_seconds", c.Net.LoginTimeoutSeconds, w) ||
        !r.Get(l, "send_queue_bytes", sendQueue, w) || !r.Get(l, "requests_per_second", c.Net.RequestsPerSecond, w) ||
        !r.Get(l, "request_burst", c.Net.RequestBurst, w) || !r.Get(l, "max_connections", c.Net.MaxConnections, w) ||
        !r.Get(l, "failed_logins_before_close", c.Net.FailedLoginsBeforeClose, w))
      return std::nullopt;
    // Checked after the whole block is read, so defaults of keys left out are covered as well.
    if (sendQueue < 16384 || c.Net.Threads < 1 || c.Net.Threads > 256 || c.Net.RequestsPerSecond <= 0 ||
        c.Net.RequestBurst < 1 || c.Net.IdleTimeoutSeconds < 1 || c.Net.LoginTimeoutSeconds < 1 ||
        c.Net.MaxConnections < 1) {
      Error = "limits: a value is out of range";
      return std::nullopt;
    }
    c.Net.SendQueueBytes = static_cast<std::size_t>(sendQueue);
  }
  if (j.contains("rewards")) {
    const json& w = j["rewards"];
    const std::string at = "rewards.";
    if (!w.is_object()) {
      Error = "rewards: must be an object";
      return std::nullopt;
    }
    if (!r.Get(w, "video_gold", c.Rewards.VideoGold, at) ||
        !r.Get(w, "video_claims_per_day", c.Rewards.VideoClaimsPerDay, at) ||
        !r.Get(w, "video_interval_seconds", c.Rewards.VideoIntervalSeconds, at))
      return std::nullopt;
    if (w.contains("store_keys")) {
      const json& keys = w["store_keys"];
      if (!keys.is_array()) {
        Error = "rewards.store_keys: must be a list of 64-hex-digit public keys";
        return std::nullopt;
      }
      c.Rewards.StoreKeys.clear();
      for (std::size_t i = 0; i < keys.size(); ++i) {
        // The is_string() test must stay first: get<std::string>() throws on other types, and
        // nothing here would catch it. The parsed key serves only as a test; the hex text itself
        // is what is stored.
        if (!keys[i].is_string() || !receipts::ParsePublicKeyHex(keys[i].get<std::string>())) {
          Error = "rewards.store_keys[" + std::to_string(i) + "]: not a 64-hex-digit public key";
          return std::nullopt;
        }
        c.Rewards.StoreKeys.push_back(keys[i].get<std::string>());
      }
    }
    if (w.contains("packs")) {
      const json& packs = w["packs"];
      if (!packs.is_array()) {
        Error = "rewards.packs: must be a list";
        return std::nullopt;
      }
      c.Rewards.Packs.clear();
      for (std::size_t i = 0; i < packs.size(); ++i) {
        const std::string where = "rewards.packs[" + std::to_string(i) + "].";
        PackConfig p;
        if (!packs[i].is_object()) {
          Error = where + ": must be an object";
          return std::nullopt;
        }
        if (!r.Get(packs[i], "product_id", p.ProductId, where) || !r.Get(packs[i], "gold", p.Gold, where))
          return std::nullopt;
        // The upper bound is inclusive: 1e9 passes, 0 does not. FindPack looks packs up by product
        // id, so an empty one is refused.
        if (p.ProductId.empty() || !(p.Gold > 0 && p.Gold <= 1e9)) {
          Error = where + ": a product id and a gold amount in (0, 1e9]";
          return std::nullopt;
        }
        c.Rewards.Packs.push_back(std::move(p));
      }
    }
    // Zero claims per day and a zero interval are accepted, but the gold for a video must be above
    // zero.
    if (!(c.Rewards.VideoGold > 0 && c.Rewards.VideoGold <= 1e6) || c.Rewards.VideoClaimsPerDay < 0 ||
        c.Rewards.VideoClaimsPerDay > 1000 || c.Rewards.VideoIntervalSeconds < 0) {
      Error = "rewards: video_gold, video_claims_per_day or video_interval_seconds out of range";
      return std::nullopt;
    }
  }
  if (c.FreeGoldIntervalSeconds < 1 || c.FreeGoldAmount < 0 || c.StartingGold < 0 || c.MaxFriends < 0) {
    Error = "free_gold, starting_gold or max_friends out of range";
    return std::nullopt;
  }
  // Must follow the lists: a file that replaces "cues" or "tables" has to include the current
  // start entry or name another through start_cue or start_table.
  if (!c.FindCue(c.StartCue) || !c.FindTable(c.StartTable)) {
    Error = "start_cue and start_table must name a cue and a table of the catalogue";
    return std::nullopt;
  }
  return c;
}

// Returns nothing on failure, with the path put in front of the message, as in "game.json:
// cues[2].cost: must not be negative".
std::optional<GameConfig> LoadConfig(const std::string& Path, std::string& Error) {
  // With an error code the filesystem calls below report failure through their results instead of
  // throwing; a missing path simply is not a regular file.
  std::error_code ec;
  // A stored path may name a pipe or something huge: only a regular file of sane size is read.
  if (!std::filesystem::is_regular_file(Path, ec)) {
    Error = Path + ": not a readable file";
    return std::nullopt;
  }
  // If the size cannot be read, file_size returns the largest possible value, so that case is
  // refused here too. Exactly 4194304 bytes still passes.
  if (std::filesystem::file_size(Path, ec) > 4 * 1024 * 1024) {
    Error = Path + ": larger than 4 MB";
    return std::nullopt;
  }
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  if (!in) {
    Error = Path + ": cannot be read";
    return std::nullopt;
  }
  auto c = ParseConfig(ss.str(), Error);
  if (!c) Error = Path + ": " + Error;
  return c;
}

}  // namespace rackmoor::server
