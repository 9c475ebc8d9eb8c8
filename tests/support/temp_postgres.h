// A throw-away PostgreSQL server for tests, through scripts/temp-postgres (initdb and pg_ctl in a
// private directory, a free port on 127.0.0.1, stopped and removed at the end; under root it runs as
// the postgres system user).
//
//   testsupport::TempPostgres pg;                 // a private server, e.g. one a test will restart
//   if (pg.Missing()) GTEST_SKIP() << pg.Why();   // no PostgreSQL binaries on this machine
//   ASSERT_TRUE(pg.Ok()) << pg.Why();
//   std::string url = pg.CreateDatabase("t1");    // postgresql://rackmoor:...@127.0.0.1:PORT/t1
//
// Tests that only need a database of their own share one server: SharedPostgres() returns the one
// CTest started for the whole run (the TempPostgres fixture in BUILD/temp-postgres, or where
// RACKMOOR_TEST_PG_DIR says), or starts one for this process when the test runs alone. FreshDatabase() gives each test its own.
#pragma once
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "support/run_command.h"
#include "support/temp_env.h"

namespace testsupport {

class TempPostgres {
 public:
  // Starts a private server; it is stopped when this object goes, or when the process dies.
  TempPostgres() : Dir(std::make_unique<TempDir>("rackmoor-pg")) {
    if (!Dir->Made()) {
      Reason = "no temporary directory";
      return;
    }
    const CommandResult r = RunCommand(Script() + " start " + ShellQuote(Dir->Path().string()) + " 2>&1");
    if (r.status != 0) {
      Absent = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 77;
      Reason = r.out.empty() ? "temp-postgres start failed" : r.out;
      return;
    }
    Address = Trim(r.out);
    Owned = true;
    // Should this process die without running the destructor, the watcher still removes the server.
    RunCommand(Script() + " watch " + ShellQuote(Dir->Path().string()) + " " + std::to_string(::getpid()) +
               " >/dev/null 2>&1 &");
  }
  // Uses a server someone else started in Existing (its url file); never stops it.
  explicit TempPostgres(const std::filesystem::path& Existing) : Attached(Existing) {
    Address = Trim(ReadFile(Existing / "url"));
    if (Address.empty()) Reason = "no server in " + Existing.string();
  }
  ~TempPostgres() {
    if (Owned) RunCommand(Script() + " stop " + ShellQuote(Dir->Path().string()) + " >/dev/null 2>&1");
  }
  TempPostgres(const TempPostgres&) = delete;
  TempPostgres& operator=(const TempPostgres&) = delete;

  bool Ok() const { return !Address.empty(); }
  // True when the PostgreSQL binaries are not installed (a reason to skip, not to fail).
  bool Missing() const { return Absent; }
  const std::string& Why() const { return Reason; }
  // The URL of the server's first database, "rackmoor". It holds the server's password.
  const std::string& Url() const { return Address; }

  // A new empty database named Name (lower-case letters, digits, _); its URL, or "" on failure.
  std::string CreateDatabase(const std::string& Name) {
    const CommandResult r = RunCommand(Script() + " createdb " + ShellQuote(Where().string()) + " " + ShellQuote(Name) + " 2>&1");
    if (r.status != 0) {
      Reason = r.out;
      return {};
    }
    return Trim(r.out);
  }
  // A database no other test of this run uses.
  std::string FreshDatabase() {
    static std::atomic<int> n{0};
    return CreateDatabase("t" + std::to_string(::getpid()) + "_" + std::to_string(++n));
  }

  // Stops the server and starts it again on the same port with the same data (a restart fault).
  bool Down() { return RunCommand(Script() + " down " + ShellQuote(Where().string()) + " 2>&1").status == 0; }
  bool Up() { return RunCommand(Script() + " up " + ShellQuote(Where().string()) + " 2>&1").status == 0; }

  static std::string Script() { return ShellQuote(RACKMOOR_SOURCE_DIR "/scripts/temp-postgres"); }

 private:
  static std::string Trim(std::string S) {
    while (!S.empty() && (S.back() == '\n' || S.back() == '\r' || S.back() == ' ')) S.pop_back();
    return S;
  }
  std::filesystem::path Where() const { return Dir ? Dir->Path() : Attached; }

  std::unique_ptr<TempDir> Dir;
  std::filesystem::path Attached;
  std::string Address;
  std::string Reason;
  bool Absent = false;
  bool Owned = false;
};

// The server shared by every test of this run (see above); check Ok() and Missing().
inline TempPostgres& SharedPostgres() {
  static TempPostgres* shared = [] {
    const char* env = std::getenv("RACKMOOR_TEST_PG_DIR");
    const std::filesystem::path dir = env && *env ? env : RACKMOOR_BINARY_DIR "/temp-postgres";
    if (std::filesystem::exists(dir / "url")) return new TempPostgres(dir);
    return new TempPostgres();
  }();
  // Never destroyed before exit's own clean-up: a static's destructor stops a private server.
  static std::unique_ptr<TempPostgres> owner(shared);
  return *shared;
}

// The store a server test runs on: a SQLite file in Dir, or, when RACKMOOR_TEST_STORE=postgresql (CTest's
// second run of the server tests), a fresh database on the shared PostgreSQL. Url is empty when there
// is none: Skip then says PostgreSQL is not installed, Why says what went wrong.
struct TestStore {
  std::string Url;
  std::string Why;
  bool Skip = false;
  bool Postgres = false;
};

inline TestStore TestStoreIn(const std::filesystem::path& Dir) {
  TestStore t;
  const char* which = std::getenv("RACKMOOR_TEST_STORE");
  t.Postgres = which && std::string(which) == "postgresql";
  if (!t.Postgres) {
    t.Url = "sqlite:" + (Dir / "store.db").string();
    return t;
  }
  TempPostgres& pg = SharedPostgres();
  if (!pg.Ok()) {
    t.Skip = pg.Missing();
    t.Why = pg.Why();
    return t;
  }
  t.Url = pg.FreshDatabase();
  if (t.Url.empty()) t.Why = pg.Why();
  return t;
}

}  // namespace testsupport
