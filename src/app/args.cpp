/*
 * Turns the command line into a filled Options struct through a table of options that each carry a
 * callback. AddStandardOptions registers the built-in entries, whose callbacks write into the
 * caller's Options; Parse then walks the arguments in order and runs the matching callbacks, so
 * registration has to come first. ParseServer checks one address for --server, and ResolveDataDir
 * settles the data folder from the finished options. Callbacks take effect as Parse reaches them,
 * so an error further along leaves the earlier settings in place.
 */
#include "app/args.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "bot/search.h"

namespace app {

// Parse tells a flag from a value option by whether the flag callback is set, so on must not be
// empty here.
void ArgParser::AddFlag(std::string name, std::string help, std::function<void()> on) {
  options_.push_back({std::move(name), {}, std::move(help), std::move(on), {}});
}

void ArgParser::AddValue(std::string name, std::string metavar, std::string help,
                         std::function<bool(std::string_view)> on) {
  options_.push_back({std::move(name), std::move(metavar), std::move(help), {}, std::move(on)});
}

// Stops at the first --help, -h or error without looking at the words after it. A word that is
// neither a registered option nor consumed as a value ends in Error; a null entry is read as an
// empty word.
ArgParser::Result ArgParser::Parse(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "--help" || arg == "-h") return Result::Help;
    std::string_view name = arg, inlineValue;
    bool hasInline = false;
    // Only words starting with "--" are split, and at the first '=', so "--data=a=b" gives the
    // name "--data" and the value "a=b".
    if (auto eq = arg.find('='); eq != std::string_view::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
      hasInline = true;
    }
    const Option* opt = nullptr;
    // The loop has no break, so when a name was registered twice the later entry wins.
    for (const auto& o : options_)
      if (o.name == name) opt = &o;
    if (!opt) {
      error_ = "unknown option " + std::string(arg);
      return Result::Error;
    }
    if (opt->flag) {
      if (hasInline) {
        error_ = std::string(name) + " takes no value";
        return Result::Error;
      }
      opt->flag();
      continue;
    }
    // With "--name=" the value is empty but hasInline is set, so the next word is left alone and
    // the callback decides whether an empty value will do.
    std::string_view value = inlineValue;
    if (!hasInline) {
      // The next word is never an option taken as this one's value ("--screenshot --headless"
      // would write a file named --headless); "--name=--x" still says it on purpose.
      if (i + 1 >= argc || !argv[i + 1] || std::string_view(argv[i + 1]).rfind("--", 0) == 0) {
        error_ = std::string(name) + " needs a value (" + opt->metavar + ")";
        return Result::Error;
      }
      // Advancing i consumes the value, so the loop does not read it as an option. The view points
      // into argv; a callback copies what it wants to keep.
      value = argv[++i];
    }
    if (!opt->value(value)) {
      error_ = "bad value for " + std::string(name) + ": " + std::string(value);
      return Result::Error;
    }
  }
  return Result::Ok;
}

std::string ArgParser::Usage() const {
  std::string u = "usage: " + program_ + " [options]\n";
  for (const auto& o : options_) {
    std::string left = "  " + o.name + (o.metavar.empty() ? "" : " " + o.metavar);
    // Pads the left column to 28 characters so the help texts line up; a longer entry is not cut
    // and just pushes its help to the right.
    if (left.size() < 28) left.resize(28, ' ');
    u += left + " " + o.help + "\n";
  }
  u += "  --help                     this text\n";
  return u;
}

const std::vector<std::string>& ModeNames() {
  static const std::vector<std::string> names{"single1", "single2", "arcade", "online",
                                              "tutorial", "training", "replay"};
  return names;
}

// host and port are written only after every check has passed, so a false return leaves them as
// they were.
bool ParseServer(std::string_view text, std::string& host, int& port) {
  // Splitting at the last colon keeps an IPv6 host whole: "[::1]:80" gives "[::1]" and "80".
  // Without brackets, the colons left in the host fail the character check below.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view h = text.substr(0, colon), p = text.substr(colon + 1);
  if (h.size() > 253 || p.empty() || p.size() > 5) return false;
  if (h.front() == '[') {
    if (h.size() < 3 || h.back() != ']') return false;
    for (char c : h.substr(1, h.size() - 2))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    // The brackets only delimit the address; the caller gets "::1" without them.
    h = h.substr(1, h.size() - 2);
  } else {
    for (char c : h)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    if (h.front() == '-') return false;
  }
  int v = 0;
  // from_chars stops at the first character that does not fit, so end must reach the end of the
  // text: "80x" is refused. At most five characters get here, which keeps v well inside int before
  // the range test.
  auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
  if (ec != std::errc() || end != p.data() + p.size() || v < 1 || v > 65535) return false;
  host = std::string(h);
  port = v;
  return true;
}

std::string ResolveDataDir(const Options& options) {
  if (!options.DataDir.empty()) return options.DataDir;
  const char* env = std::getenv("RACKMOOR_DATA");
  // An empty variable counts as unset and falls through to the compiled-in folder.
  if (env && *env) return env;
  return RACKMOOR_DATA_DIR;
}

// The callbacks hold a reference to o, so it must outlive every Parse call on this parser.
void AddStandardOptions(ArgParser& parser, Options& o) {
  parser.AddFlag("--headless", "no window and no sound; real-time pace", [&o] { o.Headless = true; });
  parser.AddValue("--screenshot", "FILE", "render the first frames offscreen, write a PNG, exit",
                  [&o](std::string_view v) {
                    if (v.empty()) return false;
                    o.Screenshot = std::string(v);
                    return true;
                  });
  parser.AddFlag("--trace-ui", "log scene loads, popups and sounds", [&o] { o.TraceUi = true; });
  parser.AddFlag("--verbose", "print the debug log lines on the terminal too", [&o] { o.Verbose = true; });
  parser.AddFlag("--autoplay", "play online matches unattended, one after another", [&o] { o.Autoplay = true; });
  parser.AddFlag("--watch", "watch live online matches unattended, one after another", [&o] { o.Watch = true; });
  parser.AddValue("--speed", "N", "with --headless: run game time N times faster than the clock (1-20)",
                  [&o](std::string_view v) {
                    const std::string s(v);
                    char* end = nullptr;
                    const double d = std::strtod(s.c_str(), &end);
                    // The first test catches text without a number, the second trailing
                    // characters, and the negated range also refuses NaN, for which both
                    // comparisons are false.
                    if (end == s.c_str() || *end != '\0' || !(d >= 1 && d <= 20)) return false;
                    o.Speed = static_cast<float>(d);
                    return true;
                  });
  parser.AddValue("--mode", "NAME", "start in a mode: single1 single2 arcade online tutorial training replay",
                  [&o](std::string_view v) {
                    std::string lower;
                    for (char c : v) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    for (const auto& n : ModeNames())
                      if (n == lower) {
                        o.Mode = lower;
                        return true;
                      }
                    return false;
                  });
  parser.AddValue("--server", "[tls://]HOST:PORT[,HOST:PORT...]",
                  "game server address (several: one cluster, tried in turn); tls:// connects with TLS",
                  [&o](std::string_view v) {
                    constexpr std::string_view tls = "tls://";
                    o.ServerTls = v.rfind(tls, 0) == 0;
                    if (o.ServerTls) v.remove_prefix(tls.size());
                    // A repeated --server replaces the earlier nodes instead of adding to them.
                    o.MoreServers.clear();
                    // For "a:1,b:2,c:3", a:1 goes to ServerHost and ServerPort and the other two
                    // to MoreServers. When no comma is left, at is npos and substr takes the whole
                    // rest. A trailing comma leaves an empty address, which ParseServer refuses.
                    std::size_t at = v.find(',');
                    if (!ParseServer(v.substr(0, at), o.ServerHost, o.ServerPort)) return false;
                    while (at != std::string_view::npos) {
                      v.remove_prefix(at + 1);
                      at = v.find(',');
                      std::string h;
                      int port = 0;
                      // The size is tested before adding, so at most 32 further nodes are accepted
                      // after the first.
                      if (!ParseServer(v.substr(0, at), h, port) || o.MoreServers.size() >= 32) return false;
                      o.MoreServers.emplace_back(std::move(h), port);
                    }
                    return true;
                  });
  parser.AddValue("--server-cert", "FILE",
                  "trust only this PEM certificate for the server (implies TLS; default: the system's store)",
                  [&o](std::string_view v) {
                    if (v.empty()) return false;
                    o.ServerCert = std::string(v);
                    return true;
                  });
  parser.AddValue("--data", "DIR", "data folder (default: $RACKMOOR_DATA or the built-in one)",
                  [&o](std::string_view v) {
                    if (v.empty()) return false;
                    o.DataDir = std::string(v);
                    return true;
                  });
  parser.AddValue("--providers", "KIND", "platform services: desktop (default) or simulated",
                  [&o](std::string_view v) {
                    if (v != "desktop" && v != "simulated") return false;
                    o.Providers = std::string(v);
                    return true;
                  });
  parser.AddValue("--replay", "FILE", "play back a recorded frame (or a single recorded shot)",
                  [&o](std::string_view v) {
                    if (v.empty()) return false;
                    o.ReplayFile = std::string(v);
                    // Mode is shared with --mode and --drill, so whichever comes last on the
                    // command line decides it.
                    o.Mode = "replay";
                    return true;
                  });
  parser.AddValue("--drill", "FILE", "practise a saved training drill (starts in training)",
                  [&o](std::string_view v) {
                    if (v.empty()) return false;
                    o.DrillFile = std::string(v);
                    o.Mode = "training";
                    return true;
                  });
  parser.AddValue("--level", "N", "computer opponent level, 1 (default) to 5 (strongest)",
                  [&o](std::string_view v) { return bot::ParseLevel(v, o.BotLevel); });
  parser.AddValue("--quit-after", "SECONDS", "quit after this much game time",
                  [&o](std::string_view v) {
                    std::string s(v);
                    char* end = nullptr;
                    double d = std::strtod(s.c_str(), &end);
                    // Text that is not a number leaves end at its first character, so *end is
                    // non-zero; empty text has no such character and needs its own test.
                    if (s.empty() || *end || !std::isfinite(d) || d <= 0 || d > 1e6) return false;
                    o.QuitAfter = static_cast<float>(d);
                    return true;
                  });
}

}  // namespace app
