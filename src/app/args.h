// Command-line options of the rackmoor executable. ArgParser is a small table of options that
// later layers extend (AddFlag/AddValue before Parse); Options holds the standard ones.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace app {

class ArgParser {
 public:
  explicit ArgParser(std::string program = "rackmoor") : program_(std::move(program)) {}

  void AddFlag(std::string name, std::string help, std::function<void()> on);
  // on(value) returns false for a value it does not accept (a usage error).
  void AddValue(std::string name, std::string metavar, std::string help,
                std::function<bool(std::string_view)> on);

  enum class Result { Ok, Help, Error };
  // "--name value" and "--name=value" both work. On Error, error() says why.
  Result Parse(int argc, const char* const* argv);
  const std::string& Error() const { return error_; }
  std::string Usage() const;

 private:
  struct Option {
    std::string name, metavar, help;
    std::function<void()> flag;
    std::function<bool(std::string_view)> value;
  };
  std::string program_;
  std::vector<Option> options_;
  std::string error_;
};

struct Options {
  bool Headless = false;
  std::string Screenshot;  // PNG file; empty: none
  bool TraceUi = false;
  bool Verbose = false;    // debug log lines on the terminal too
  bool Autoplay = false;   // plays online matches unattended
  bool Watch = false;      // watches live matches unattended
  float Speed = 1;         // --headless only: game time runs this many times faster than the clock
  std::string Mode;        // "" or one of ModeNames(), lower case
  std::string ServerHost;  // "" when not given
  int ServerPort = 0;
  bool ServerTls = false;  // --server tls://HOST:PORT (or --server-cert)
  std::string ServerCert;  // --server-cert: the pinned certificate (PEM); "" when not given
  // --server A:1,B:2,...: the nodes of one cluster; the client moves to the next when it loses one.
  std::vector<std::pair<std::string, int>> MoreServers;
  std::string DataDir;     // --data, else $RACKMOOR_DATA, else the compiled-in data folder
  float QuitAfter = 0;     // seconds of game time, 0: run until closed
  std::string Providers = "desktop";  // platform services: "desktop" or "simulated"
  std::string ReplayFile;  // --replay: a recorded frame or shot to play back; empty: none
  std::string DrillFile;   // --drill: a training drill to open the table with; empty: none
  int BotLevel = 0;        // --level: the computer opponent's level for this run; 0: the setting
};

const std::vector<std::string>& ModeNames();  // single1 single2 arcade online tutorial training replay

// Registers --headless, --screenshot FILE, --trace-ui, --mode NAME, --server [tls://]HOST:PORT[,...],
// --server-cert FILE,
// --data DIR, --quit-after SECONDS, --providers desktop|simulated, --replay FILE, --level N.
void AddStandardOptions(ArgParser& parser, Options& options);

// --data, else $RACKMOOR_DATA, else the data folder compiled in.
std::string ResolveDataDir(const Options& options);

// "host:port" with a host name or IPv4 address (or [IPv6]) and a port 1-65535.
bool ParseServer(std::string_view text, std::string& host, int& port);

}  // namespace app
