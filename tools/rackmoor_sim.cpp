// rackmoor-sim: headless table runs.
//
//   rackmoor-sim [--layout FILE] --shot FILE               replay a recorded-shot file
//   rackmoor-sim [--layout FILE] --seed N [--force FX,FY] [--spin SX,SY]
//                                                          8-ball rack from seed N and one strike
//   common: [--spin-strength K] [--max-steps N] [--repeat N]
//   rackmoor-sim [--layout FILE] --match N [--seed S] [--max-shots M] [--levels A,B]
//                                                          N bot-against-bot frames of 8-ball
//   rackmoor-sim [--layout FILE] --breaks N [--seed S]   N full-power breaks, summarised
//
// Prints the end state of the shot as one JSON object. Faulty input is refused on standard error
// with a non-zero exit status.
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bot/search.h"
#include "host/file_util.h"
#include "physics/geometry_checks.h"
#include "physics/headless_links.h"
#include "physics/pool.h"
#include "physics/shot_record.h"
#include "physics/shot_runner.h"
#include "tools/break_stats.h"
#include "tools/match_runner.h"

namespace {

// ParseArgs settles on one of these and main dispatches on it. None survives only until an option
// asks for work; ParseArgs refuses a command line that ends with it.
enum class Mode { None, Shot, Match, Breaks };

// ParseArgs fills this in and main or RunShot reads it. The initial values double as the defaults,
// and several of them also mean "option not given", which the checks at the end of ParseArgs rely
// on.
struct Options {
  Mode mode = Mode::None;
  // Empty means the default layout applies.
  std::string layoutPath;
  std::string shotFile;
  // Optional rather than a plain number because 0 is a valid seed: "--seed 0" must differ from no
  // seed at all. RunShot picks its set-up by whether this is present, while matches and breaks
  // fall back to 0.
  std::optional<std::uint64_t> seed;
  CVector2 force{CPool::MAX_SHOT_SPEED, 0.0};
  // The default force is a real strike, so its value cannot show whether the user typed one. This
  // flag lets --force be refused where it has no effect.
  bool forceGiven = false;
  CVector2 spin;
  double spinStrength = 0.5;
  int maxSteps = 100000;
  // 0 skips the timing pass, and the JSON then carries no timing fields.
  int repeat = 0;
  int matchGames = 0;  // --match: frames to play
  int breaks = 0;      // --breaks: racks to break
  int maxShots = 500;
  int levelA = 0, levelB = 0;  // --levels
};

constexpr const char* kUsage =
    "usage: rackmoor-sim [--layout FILE] (--shot FILE | --seed N [--force FX,FY] [--spin SX,SY])\n"
    "                    [--spin-strength K] [--max-steps N] [--repeat N]\n"
    "  --shot FILE         set the balls up from a recorded-shot file and strike its impulse\n"
    "  --seed N            rack the 8 balls from seed N (default strike: full power along +x)\n"
    "  --force FX,FY       cue-ball impulse (speed at most 60)\n"
    "  --spin SX,SY        spin point inside the unit disc (default 0,0)\n"
    "  --spin-strength K   the cue's spin strength (default 0.5)\n"
    "  --max-steps N       give up after N fixed steps (default 100000)\n"
    "  --repeat N          simulate the shot N times and add us_per_shot and ns_per_step\n"
    "  --match N           play N complete 8-ball frames, the computer opponent on both seats,\n"
    "                      from racks seeded by --seed (default 0); prints a JSON summary\n"
    "  --breaks N          break N racks seeded from --seed (default 0) at full power and print\n"
    "                      the spread, balls dropped per break and seconds to rest\n"
    "  --max-shots M       with --match: a frame still open after M shots is unfinished (500)\n"
    "  --levels A,B        with --match: opponent level A (1-5) on seat 0 against level B on seat 1,\n"
    "                      the seats taking turns to break; adds wins_by_level to the summary\n"
    "  --layout FILE       table layout (default: $RACKMOOR_DATA or the built-in data folder)\n";

// Returns the exit status as well as printing, so callers can report and leave with "return
// Fail(...)".
int Fail(const std::string& message) {
  std::fprintf(stderr, "rackmoor-sim: %s\n", message.c_str());
  return 2;
}

// Splits at the first comma and requires strtod to use up each half, so "1,2,3" is refused: the
// second half "2,3" stops at its comma. The output is written only on success, which leaves a
// default intact after a refusal.
bool ParsePair(std::string_view s, CVector2& out) {
  const auto comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string a(s.substr(0, comma)), b(s.substr(comma + 1));
  char* end = nullptr;
  const double x = std::strtod(a.c_str(), &end);
  // The empty test is needed because strtod on "" leaves end at the terminator, which looks just
  // like a fully read number.
  if (a.empty() || *end) return false;
  const double y = std::strtod(b.c_str(), &end);
  if (b.empty() || *end) return false;
  // strtod accepts "inf" and "nan" and turns an overflow such as 1e999 into infinity, so
  // finiteness has to be tested separately.
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  out = CVector2(x, y);
  return true;
}

// Accepts a whole decimal number within min and max, both included. Unlike ParsePair it writes the
// output even when it returns false, so callers may use the result only after a true return.
bool ParseInt(std::string_view s, long long min, long long max, long long& out) {
  const std::string t(s);
  char* end = nullptr;
  // strtoll clamps an overflowing number to the range limit and reports it only through errno. It
  // never resets errno to 0 itself, so a stale value would otherwise refuse good input.
  errno = 0;
  out = std::strtoll(t.c_str(), &end, 10);
  return !t.empty() && !*end && errno == 0 && out >= min && out <= max;
}

// Returns an error text, empty on success.
std::string ParseArgs(int argc, char** argv, Options& o) {
  // Options may come in any order, so this loop checks each one only by itself. Conflicts between
  // options are checked after it, once everything is known.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // The next word is a value only if it is not itself an option ("--shot --seed 3" lacks a file).
    auto value = [&](std::string_view& v) {
      // Only a double dash marks an option, so a negative value such as "--force -5,0" still gets
      // through. The index moves on only when a value is taken.
      if (i + 1 >= argc || std::string_view(argv[i + 1]).rfind("--", 0) == 0) return false;
      v = argv[++i];
      return true;
    };
    std::string_view v;
    long long n = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--layout") {
      if (!value(v)) return "--layout needs a file";
      o.layoutPath = v;
    } else if (a == "--shot") {
      if (!value(v)) return "--shot needs a file";
      if (o.mode != Mode::None && !o.shotFile.empty()) return "--shot given twice";
      o.shotFile = v;
      o.mode = Mode::Shot;
    } else if (a == "--seed") {
      if (!value(v) || !ParseInt(v, 0, (1LL << 62), n)) return "--seed needs a non-negative integer";
      o.seed = static_cast<std::uint64_t>(n);
      // Provisional: --match and --breaks also take a seed, and the checks below replace this
      // mode. With "--match 10 --seed 7" the loop ends in Shot, then Match is set and 7 seeds the
      // racks.
      o.mode = Mode::Shot;
    } else if (a == "--match") {
      if (!value(v) || !ParseInt(v, 1, 1000000, n)) return "--match needs a positive number of frames";
      // The upper bound passed to ParseInt keeps this narrowing to int from losing digits; the
      // same holds for the other counts.
      o.matchGames = static_cast<int>(n);
    } else if (a == "--breaks") {
      if (!value(v) || !ParseInt(v, 1, 1000000, n)) return "--breaks needs a positive number of racks";
      o.breaks = static_cast<int>(n);
    } else if (a == "--max-shots") {
      if (!value(v) || !ParseInt(v, 1, 1000000, n)) return "--max-shots needs a positive integer";
      o.maxShots = static_cast<int>(n);
    } else if (a == "--levels") {
      if (!value(v)) return "--levels needs A,B";
      const auto comma = v.find(',');
      if (comma == std::string_view::npos || !bot::ParseLevel(v.substr(0, comma), o.levelA) ||
          !bot::ParseLevel(v.substr(comma + 1), o.levelB))
        return "--levels needs A,B: two opponent levels from 1 to 5";
    } else if (a == "--force") {
      if (!value(v) || !ParsePair(v, o.force)) return "--force needs FX,FY (two finite numbers)";
      // The limit is on the length of the vector, not on each component: 36,48 has length 60 and
      // passes, while 40,50 has length about 64 and is refused.
      if (o.force.magnitude() > CPool::MAX_SHOT_SPEED) return "--force: speed exceeds the highest shot speed 60";
      o.forceGiven = true;
    } else if (a == "--spin") {
      if (!value(v) || !ParsePair(v, o.spin)) return "--spin needs SX,SY (two finite numbers)";
      if (o.spin.magnitude() > 1.0) return "--spin: the spin point must lie inside the unit disc";
    } else if (a == "--spin-strength") {
      if (!value(v)) return "--spin-strength needs a number";
      char* end = nullptr;
      const std::string t(v);
      o.spinStrength = std::strtod(t.c_str(), &end);
      // NaN compares false with everything, so the two range tests alone would let it pass;
      // isfinite catches it.
      if (t.empty() || *end || !std::isfinite(o.spinStrength) || o.spinStrength < 0 || o.spinStrength > 1)
        return "--spin-strength needs a number in [0, 1]";
    } else if (a == "--max-steps") {
      if (!value(v) || !ParseInt(v, 1, 100000000, n)) return "--max-steps needs a positive integer";
      o.maxSteps = static_cast<int>(n);
    } else if (a == "--repeat") {
      if (!value(v) || !ParseInt(v, 1, 10000000, n)) return "--repeat needs a positive integer";
      o.repeat = static_cast<int>(n);
    } else {
      return "unknown option \"" + std::string(a) + "\"";
    }
  }
  // Runs before the other mode checks and returns early, so a mode set by --seed in the loop is
  // overridden here.
  if (o.breaks > 0) {
    if (o.matchGames > 0) return "--breaks and --match exclude each other";
    if (!o.shotFile.empty()) return "--breaks and --shot exclude each other";
    if (o.forceGiven) return "--force does not apply to --breaks";
    o.mode = Mode::Breaks;
    return {};
  }
  // levelA starts at 0 and accepted levels begin at 1, so a positive value shows that --levels was
  // given.
  if (o.levelA > 0 && o.matchGames == 0) return "--levels applies to --match only";
  if (o.matchGames > 0) {
    if (!o.shotFile.empty()) return "--match and --shot exclude each other";
    if (o.forceGiven) return "--force does not apply to --match";
    o.mode = Mode::Match;
    return {};
  }
  if (o.mode == Mode::None) return "nothing to do: give --shot FILE or --seed N";
  // Both options set Shot, so the mode cannot reveal the clash. RunShot looks at the seed first
  // and would silently ignore the file if both came through.
  if (!o.shotFile.empty() && o.seed) return "--shot and --seed exclude each other";
  if (!o.shotFile.empty() && o.forceGiven) return "--force does not apply to --shot (the file holds the impulse)";
  return {};
}

// Returns an error text, empty on success. No ball is placed until the file has been read, parsed
// and checked against the table, and the force is replaced only at the very end.
std::string SetUpFromFile(CPool& pool, const std::string& path, CVector3& force) {
  // A recorded shot is a few hundred bytes; a directory, a device or a pipe is refused unread.
  std::string text, error;
  const host::ReadResult read = host::ReadRegularFile(path, 64 * 1024, text, error);
  if (read == host::ReadResult::Missing) return "cannot open recorded-shot file \"" + path + "\": no such file";
  if (read != host::ReadResult::Ok) return "cannot read recorded-shot file \"" + path + "\": " + error;
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  const RecordedShotResult r = ParseRecordedShot(bytes, ERecordCheck::Strict);
  if (!r.Ok) return path + ": " + r.Error;
  if (const std::string fault = pool.CheckRecordedShotOnTable(r.Shot); !fault.empty()) return path + ": " + fault;
  for (const auto& rec : r.Shot.Records) {
    // Balls flagged 1 go to their recorded position; any other flag sends the ball to the tray.
    if (rec.AliveFlag == 1) pool.InitBall(rec.Id, rec.x, rec.y, true);
    else pool.PlaceInTray(rec.Id);
  }
  force = CVector3(r.Shot.fx, r.Shot.fy, 0.0);
  return {};
}

// Builds the starting position once in one pool, then plays the shot in a second pool that is
// reset from the first. That lets --repeat run the same shot again without parsing or racking
// anew.
int RunShot(const Options& o) {
  const std::string layoutPath = o.layoutPath.empty() ? DefaultTableLayoutPath(RACKMOOR_DATA_DIR) : o.layoutPath;
  const TableLayoutResult layout = LoadTableLayout(layoutPath);
  if (!layout.Ok) return Fail(layout.Error);

  // The pool keeps plain pointers to these two objects, so they are declared before it and outlive
  // it.
  CFixedSpin spin(o.spin);
  CFixedCue cue(o.spinStrength);
  auto start = std::make_unique<CPool>(layout.Layout);
  start->PoolMode = EPoolMode::Single2;
  start->Start();
  // Holds the command-line or default strike; a recorded-shot file overwrites it below, a seeded
  // rack leaves it alone.
  CVector3 force(o.force.x, o.force.y, 0.0);
  if (o.seed) {
    shot_runner::RackWithSeed(*start, *o.seed);
  } else {
    start->IsFirstShoot = true;
    const std::string err = SetUpFromFile(*start, o.shotFile, force);
    if (!err.empty()) return Fail(err);
  }

  CPool pool(layout.Layout);
  // Captures by reference, so it strikes with the final force. The copy comes first because the
  // previous run has moved the balls, and the spin and cue pointers are set after it so that the
  // copy cannot replace them.
  auto runOnce = [&]() {
    pool.CopyStateFrom(*start);
    pool.ObjectSpin = &spin;
    pool.ObjectCue = &cue;
    shot_runner::Strike(pool, force);
    return shot_runner::RunUntilShotEnds(pool, o.maxSteps);
  };
  // This first run is not timed. It produces the end state and proves that the shot ends within
  // the step limit before any repeats begin.
  if (!runOnce()) return Fail("the shot did not end within " + std::to_string(o.maxSteps) + " steps");

  std::string extra;
  if (o.repeat > 0) {
    const int steps = pool.StepCount;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < o.repeat; ++i) runOnce();
    const auto t1 = std::chrono::steady_clock::now();
    const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    // The time covers the state copy and the strike as well as the steps. For example, 500,000,000
    // ns over 1000 repeats gives 500 us per shot, and with 250 steps per shot 2000 ns per step.
    // The leading comma lets these fields follow others in the JSON object.
    extra = ",\"repeat\":" + std::to_string(o.repeat) + ",\"us_per_shot\":" + FormatDouble(ns / o.repeat / 1000.0) +
            ",\"ns_per_step\":" + FormatDouble(steps > 0 ? ns / o.repeat / steps : 0.0);
  }
  std::printf("%s\n", shot_runner::EndStateJson(pool, extra).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const std::string err = ParseArgs(argc, argv, o);
  // Only command-line errors print the usage text; failures later in a run give just their
  // message. Both end with status 2.
  if (!err.empty()) {
    Fail(err);
    std::fputs(kUsage, stderr);
    return 2;
  }
  switch (o.mode) {
    case Mode::Shot: return RunShot(o);
    case Mode::Match: {
      match_runner::Config c;
      c.Games = o.matchGames;
      c.Seed = o.seed.value_or(0);
      // Passed on as given, possibly empty, whereas the shot and break modes resolve the default
      // path themselves.
      c.LayoutPath = o.layoutPath;
      c.MaxShots = o.maxShots;
      // Both levels are 0 when --levels was not given.
      c.LevelA = o.levelA;
      c.LevelB = o.levelB;
      std::printf("%s\n", match_runner::Run(c).c_str());
      return 0;
    }
    case Mode::Breaks: {
      const TableLayoutResult layout =
          LoadTableLayout(o.layoutPath.empty() ? DefaultTableLayoutPath(RACKMOOR_DATA_DIR) : o.layoutPath);
      if (!layout.Ok) return Fail(layout.Error);
      std::printf("%s\n", break_stats::ToJson(break_stats::Run(layout.Layout, o.breaks, o.seed.value_or(0))).c_str());
      return 0;
    }
    case Mode::None: break;
  }
  return 2;
}
