// rackmoor-server: the game server. Options in --help; SIGTERM or SIGINT drains and exits 0.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "server/config.h"
#include "server/log.h"
#include "server/server.h"

namespace {

using namespace rackmoor::server;

// Goes to stdout for --help and to stderr after an unknown option or a missing value. The defaults
// named here are plain text, not read from the option structs, so a changed default has to be
// changed here too.
constexpr const char* kUsage =
    "usage: rackmoor-server [options]\n"
    "  --listen HOST:PORT   address for players (default 127.0.0.1:2025; port 0 picks a free one;\n"
    "                       off: no plain listener, TLS only)\n"
    "  --tls-listen HOST:PORT  also listen with TLS there (needs --tls-cert and --tls-key)\n"
    "  --tls-cert FILE      PEM certificate chain for the TLS listener (server certificate first)\n"
    "  --tls-key FILE       PEM private key for it, without a passphrase; refused when other users\n"
    "                       can read it (chmod 600)\n"
    "  --tls-handshake-time SECONDS  a TLS peer must finish its handshake in this time (default 10)\n"
    "  --db URL             store (default sqlite:$XDG_DATA_HOME/rackmoor-server/rackmoor.db), or a\n"
    "                       PostgreSQL shared by several nodes: postgresql://USER@HOST:PORT/DB, the\n"
    "                       password in a password file (PGPASSFILE, ~/.pgpass): other users can\n"
    "                       read a command line, so leave the password out of it\n"
    "  --db-pool N          connections to PostgreSQL (default 8)\n"
    "  --config FILE        game data: channels, shop, quests, gold, limits (JSON; default built in)\n"
    "  --metrics HOST:PORT  Prometheus text on http://HOST:PORT/metrics (default off)\n"
    "  --threads N          event-loop threads (default from the config, 1)\n"
    "  --log-level LEVEL    debug, info, warn, error or off (default info)\n"
    "  --fast-commit        let the OS flush commits (faster; a power loss may lose the last second;\n"
    "                       with PostgreSQL: commits do not wait for the database server's disk)\n"
    "  --house-players on|off  seat the server's bot when no opponent comes (default on)\n"
    "  --house-wait SECONDS    how long a player waits for a person first (default 15)\n"
    "  --reconnect-grace SECONDS  how long a dropped player keeps the seat in a running game (default 60)\n"
    "  --turn-time SECONDS     seconds per turn (default 30)\n"
    "  --fee RATIO             the house's share of a table's stake (default 0.1)\n"
    "  --table-layout FILE     the table the referee plays on (default the shipped one)\n"
    "  --bus nats://HOST:PORT  join the other nodes of a cluster on this NATS bus (default: run alone)\n"
    "  --node NAME             this node's name in the cluster (letters, digits, '_', '-'; needs --bus)\n"
    "  --lease SECONDS         a node silent this long is gone: its games may be taken over (default 2)\n";

// Splits at the last colon, so a host may hold colons itself: "::1:2025" gives "::1" and 2025. An
// empty host or port is refused, while port 0 is accepted. On false, Host and Port may already be
// overwritten; the callers here exit then.
bool SplitHostPort(const std::string& Text, std::string& Host, int& Port) {
  const auto colon = Text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  Host = Text.substr(0, colon);
  const std::string port = Text.substr(colon + 1);
  // Digits only and at most five of them keep std::stoi from throwing: the largest value it can
  // meet is 99999, which the range check below turns down.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  Port = std::stoi(port);
  return Port <= 65535;
}

// Takes the first base directory that is set and not empty, so an empty XDG_DATA_HOME counts as
// unset. With only HOME=/srv/game the result is
// sqlite:/srv/game/.local/share/rackmoor-server/rackmoor.db; with neither variable the path is
// relative to the working directory.
std::string DefaultDb() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local/share";
  } else {
    base = ".";
  }
  return "sqlite:" + (base / "rackmoor-server" / "rackmoor.db").string();
}

}  // namespace

// Reads the options in one pass, where a repeated option overwrites the earlier one, then checks
// the combinations, loads the config and runs the server. Returns 2 for a bad command line or
// config, 1 for an exception from the server, and 0 after --help or a normal end.
int main(int argc, char** argv) {
  ServerOptions opt;
  opt.Store.Url = DefaultDb();
  std::string configPath;
  int threads = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it as an option. Whatever comes next is taken, even if it starts with dashes; at the end of
    // the line the process exits with 2.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "rackmoor-server: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      out = argv[++i];
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--listen") {
      value(v);
      if (v == "off") {
        // A negative port means no listener; the checks after the loop and the printing at startup
        // rely on this.
        opt.ListenPort = -1;
      } else if (!SplitHostPort(v, opt.ListenHost, opt.ListenPort)) {
        std::fprintf(stderr, "rackmoor-server: --listen wants HOST:PORT, got '%s'\n", v.c_str());
        return 2;
      }
    } else if (a == "--tls-listen") {
      value(v);
      if (!SplitHostPort(v, opt.Tls.ListenHost, opt.Tls.ListenPort)) {
        std::fprintf(stderr, "rackmoor-server: --tls-listen wants HOST:PORT, got '%s'\n", v.c_str());
        return 2;
      }
    } else if (a == "--tls-cert") {
      value(opt.Tls.CertFile);
    } else if (a == "--tls-key") {
      value(opt.Tls.KeyFile);
    } else if (a == "--tls-handshake-time") {
      value(v);
      char* end = nullptr;
      const double d = std::strtod(v.c_str(), &end);
      // Refuses text without a number, and trailing characters as in "10s". The negated comparison
      // also catches NaN, which strtod accepts and which would pass a plain d < 0.1.
      if (end == v.c_str() || *end != '\0' || !(d >= 0.1) || d > 600) {
        std::fprintf(stderr, "rackmoor-server: --tls-handshake-time wants a number from 0.1 to 600\n");
        return 2;
      }
      opt.Tls.HandshakeSeconds = d;
    } else if (a == "--metrics") {
      value(v);
      if (!SplitHostPort(v, opt.MetricsHost, opt.MetricsPort)) {
        std::fprintf(stderr, "rackmoor-server: --metrics wants HOST:PORT, got '%s'\n", v.c_str());
        return 2;
      }
    } else if (a == "--db") {
      value(opt.Store.Url);
    } else if (a == "--db-pool") {
      value(v);
      // atoi gives 0 for text that does not start with a number, so the lower bound refuses that
      // as well.
      opt.Store.PoolSize = std::atoi(v.c_str());
      if (opt.Store.PoolSize < 1 || opt.Store.PoolSize > 256) {
        std::fprintf(stderr, "rackmoor-server: --db-pool wants 1..256\n");
        return 2;
      }
    } else if (a == "--config") {
      value(configPath);
    } else if (a == "--threads") {
      value(v);
      threads = std::atoi(v.c_str());
      // Zero is refused here because it stands for "option not given" further down.
      if (threads < 1 || threads > 256) {
        std::fprintf(stderr, "rackmoor-server: --threads wants 1..256\n");
        return 2;
      }
    } else if (a == "--log-level") {
      value(v);
      // Left unset until ParseLogLevel returns true, so it must not be read on the failure path.
      LogLevel level;
      if (!ParseLogLevel(v, level)) {
        std::fprintf(stderr, "rackmoor-server: unknown log level '%s'\n", v.c_str());
        return 2;
      }
      // Applies at once, so it already governs log lines written while the rest of the startup
      // runs.
      SetLogLevel(level);
    } else if (a == "--fast-commit") {
      opt.Store.FullSync = false;
    } else if (a == "--house-players") {
      value(v);
      if (v != "on" && v != "off") {
        std::fprintf(stderr, "rackmoor-server: --house-players wants on or off\n");
        return 2;
      }
      opt.Match.HousePlayers = v == "on";
    } else if (a == "--house-wait" || a == "--reconnect-grace" || a == "--turn-time" || a == "--fee") {
      value(v);
      char* end = nullptr;
      const double d = std::strtod(v.c_str(), &end);
      const bool ratio = a == "--fee";
      // The same parsing serves four options; only the upper bound differs, 1 for the fee ratio
      // and 86400 for the times in seconds.
      if (end == v.c_str() || *end != '\0' || !(d >= 0) || d > (ratio ? 1.0 : 86400.0)) {
        std::fprintf(stderr, "rackmoor-server: %s wants a number from 0 to %s\n", a.c_str(), ratio ? "1" : "86400");
        return 2;
      }
      // The turn time is cut to whole seconds and raised to at least 5: 30.7 becomes 30, and 2
      // becomes 5 without a message.
      if (a == "--house-wait") opt.Match.HouseWaitSeconds = d;
      else if (a == "--reconnect-grace") opt.Match.Table.ReconnectGrace = d;
      else if (a == "--turn-time") opt.Match.Table.TurnTime = std::max(5, static_cast<int>(d));
      else opt.Match.Table.FeeRatio = d;
    } else if (a == "--table-layout") {
      value(opt.Match.TableLayoutPath);
    } else if (a == "--lease") {
      value(v);
      char* end = nullptr;
      const double d = std::strtod(v.c_str(), &end);
      if (end == v.c_str() || *end != '\0' || !(d >= 0.5) || d > 600) {
        std::fprintf(stderr, "rackmoor-server: --lease wants a number from 0.5 to 600\n");
        return 2;
      }
      opt.Match.LeaseSeconds = d;
      // The heartbeat follows the lease, so several beats fit into one: --lease 2 makes a beat due
      // every 0.5 seconds, and a single late one does not let another node claim the games as
      // stale.
      opt.Match.HeartbeatSeconds = d / 4;
    } else if (a == "--bus") {
      value(opt.BusUrl);
    } else if (a == "--node") {
      value(opt.Cluster.Node);
    } else {
      std::fprintf(stderr, "rackmoor-server: unknown option '%s'\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  // Combinations are checked only after the loop, since the options may come in any order.
  if (opt.Tls.ListenPort >= 0 && (opt.Tls.CertFile.empty() || opt.Tls.KeyFile.empty())) {
    std::fprintf(stderr, "rackmoor-server: --tls-listen needs --tls-cert FILE and --tls-key FILE\n");
    return 2;
  }
  // Certificate options without a TLS listener stop the start, so nobody believes TLS is on when
  // it is not.
  if (opt.Tls.ListenPort < 0 && (!opt.Tls.CertFile.empty() || !opt.Tls.KeyFile.empty())) {
    std::fprintf(stderr, "rackmoor-server: --tls-cert and --tls-key need --tls-listen HOST:PORT\n");
    return 2;
  }
  if (opt.ListenPort < 0 && opt.Tls.ListenPort < 0) {
    std::fprintf(stderr, "rackmoor-server: --listen off needs --tls-listen HOST:PORT\n");
    return 2;
  }
  // True when exactly one of the two is set; both or neither is fine.
  if (opt.BusUrl.empty() != opt.Cluster.Node.empty()) {
    std::fprintf(stderr, "rackmoor-server: --bus and --node go together\n");
    return 2;
  }
  // The games this node holds are known in the store by its name (and its run).
  if (!opt.Cluster.Node.empty()) opt.Match.Node = opt.Cluster.Node;
  // Loaded after all options are read, so the place of --config on the command line does not
  // matter.
  if (!configPath.empty()) {
    std::string error;
    auto cfg = LoadConfig(configPath, error);
    if (!cfg) {
      std::fprintf(stderr, "rackmoor-server: config: %s\n", error.c_str());
      return 2;
    }
    opt.Config = std::move(*cfg);
  }
  // Must follow the config load, which replaces opt.Config as a whole and would wipe out the value
  // from --threads.
  if (threads > 0) opt.Config.Net.Threads = threads;
  // The tables take the bot's level from the match options, so it is copied over before the server
  // is built from them.
  opt.Match.Table.HouseLevel = opt.Config.HouseLevel;
  // When something in here throws, the server is destroyed during unwinding, before the message is
  // printed.
  try {
    Server server(opt);
    server.Start();
    server.HandleSignals();
    // One line on stdout for scripts and tests that start the server on port 0.
    if (server.Port() >= 0) std::printf("rackmoor-server listening on %s:%d\n", opt.ListenHost.c_str(), server.Port());
    if (server.TlsPort() >= 0)
      std::printf("rackmoor-server listening with TLS on %s:%d\n", opt.Tls.ListenHost.c_str(), server.TlsPort());
    if (server.Nodes()) std::printf("rackmoor-server node %s on the bus\n", opt.Cluster.Node.c_str());
    if (server.MetricsPort() >= 0) std::printf("rackmoor-server metrics on %s:%d\n", opt.MetricsHost.c_str(), server.MetricsPort());
    // Stdout is usually fully buffered when it goes to a pipe or file; without the flush, a script
    // waiting for the port would see nothing while Wait blocks.
    std::fflush(stdout);
    server.Wait();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rackmoor-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
