// The game server's store and password work without the network: registrations and logins as the
// handlers run them (one store unit each), submitted in flights so group commit can batch them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "server/config.h"
#include "server/log.h"
#include "server/passwords.h"
#include "server/store.h"

namespace {

using namespace rackmoor::server;

// A temporary store for one benchmark call. The constructor wipes its directory before opening the
// database, so each call starts empty even when the library calls the same function again to
// settle the iteration count.
struct Fixture {
  explicit Fixture(bool FullSync) {
    InitCrypto();
    SetLogLevel(LogLevel::Warn);
    // The process id separates concurrent runs, and the suffix separates the two flush modes
    // within one process.
    Dir = std::filesystem::temp_directory_path() / ("rackmoor-bench-" + std::to_string(::getpid()) + (FullSync ? "-full" : "-os"));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    Db = OpenStore({"sqlite:" + (Dir / "b.db").string(), FullSync, 512});
  }
  ~Fixture() {
    // The store is closed before its directory is deleted, so no open database loses its files.
    Db->Close();
    std::filesystem::remove_all(Dir);
  }
  // Submits N units and waits for all of them.
  template <class Work>
  void Flight(int N, Work&& W) {
    // Counts answers down from N. The counter, the promise and W are captured by reference, so the
    // wait below must outlast the units. N must be at least 1, since only a callback can end the
    // wait.
    std::atomic<int> left{N};
    std::promise<void> done;
    for (int i = 0; i < N; ++i)
      Db->Submit([&W, i](StoreTx& tx) { W(tx, i); },
                 [&](bool) {
                   // The atomic decrement lets exactly one callback see zero; a second set_value
                   // would throw. The flag is ignored, so a unit counts once answered, whatever
                   // the outcome.
                   if (--left == 0) done.set_value();
                 });
    done.get_future().wait();
  }
  std::filesystem::path Dir;
  std::unique_ptr<Store> Db;
  GameConfig Config = DefaultConfig();
};

// One registration: random credentials, the salted hash, the account with its starting gold, items
// and welcome mail. Arg: units in flight.
void Register(benchmark::State& State, bool FullSync) {
  Fixture f(FullSync);
  const int flight = static_cast<int>(State.range(0));
  for (auto _ : State) {
    f.Flight(flight, [&](StoreTx& tx, int) {
      NewAccount a;
      a.UserName = GenerateUserName();
      a.RealName = a.UserName;
      // Hashing runs inside the unit, so its cost is part of the measured store work.
      HashPassword(GeneratePassword(), a.Secret);
      a.Gold = 5000;
      a.CueId = 1;
      const auto id = tx.CreateAccount(a);
      if (id) tx.AddMail(*id, "Welcome", "Welcome!", "2026-01-01 00:00");
    });
  }
  State.SetItemsProcessed(State.iterations() * flight);
}

// Times logins against 2000 accounts created before the timed loop. Each one looks up the secret,
// verifies the password and reads the account, unread mail count and quests.
void Login(benchmark::State& State) {
  Fixture f(true);
  constexpr int kAccounts = 2000;
  std::vector<std::pair<std::string, std::string>> who(kAccounts);
  f.Flight(kAccounts, [&](StoreTx& tx, int i) {
    NewAccount a;
    a.UserName = GenerateUserName();
    a.RealName = a.UserName;
    const std::string pw = GeneratePassword();
    HashPassword(pw, a.Secret);
    tx.CreateAccount(a);
    // Each unit writes only its own slot of the presized vector, so the slots need no lock.
    who[static_cast<std::size_t>(i)] = {a.UserName, pw};
  });
  const int flight = static_cast<int>(State.range(0));
  int next = 0;
  for (auto _ : State) {
    f.Flight(flight, [&](StoreTx& tx, int i) {
      // Walks the accounts in a ring: with 64 in flight, the flight starting at 1984 reaches index
      // 2000 at i = 16 and wraps to account 0.
      const auto& [name, pw] = who[static_cast<std::size_t>((next + i) % kAccounts)];
      const auto secret = tx.SecretByName(name);
      if (!secret || !VerifyPassword(pw, *secret)) std::abort();
      tx.AccountById(secret->Id);
      tx.UnreadMailCount(secret->Id);
      tx.Quests(secret->Id);
    });
    // Advanced only after the flight has been answered, because its units read next by reference.
    next += flight;
  }
  State.SetItemsProcessed(State.iterations() * flight);
}

// Registrations as a server sees them: Arg clients each submit their next registration when the
// previous one is answered, so units arrive while earlier ones are being flushed. Reports the
// answers' p50/p99 latency in microseconds.
void RegisterSteady(benchmark::State& State, bool FullSync) {
  Fixture f(FullSync);
  const int clients = static_cast<int>(State.range(0));
  constexpr int kPerRound = 2000;
  std::vector<double> latencies;
  // Room for 524 rounds of 2000 samples before the vector has to grow inside the timed loop.
  latencies.reserve(1 << 20);
  for (auto _ : State) {
    std::mutex m;
    std::condition_variable cv;
    int started = 0, answered = 0;
    // A named std::function, so that the completion callback can call it again and keep its
    // client's chain going.
    std::function<void()> submit = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      f.Db->Submit(
          [](StoreTx& tx) {
            NewAccount a;
            a.UserName = GenerateUserName();
            a.RealName = a.UserName;
            HashPassword(GeneratePassword(), a.Secret);
            a.Gold = 5000;
            a.CueId = 1;
            const auto id = tx.CreateAccount(a);
            // t0 is copied because it is local to this call of submit, which may return before the
            // answer comes.
            if (id) tx.AddMail(*id, "Welcome", "Welcome!", "2026-01-01 00:00");
          },
          [&, t0](bool) {
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            bool again = false;
            {
              std::lock_guard lock(m);
              latencies.push_back(us);
              ++answered;
              // The next slot is claimed under the lock, so callbacks can't start more than 2000
              // between them. With 32 clients, 1968 registrations start from here.
              if (started < kPerRound) {
                ++started;
                again = true;
              }
            }
            if (again) submit();
            cv.notify_one();
          });
    };
    {
      std::lock_guard lock(m);
      // The opening submissions are counted before any is sent; otherwise early callbacks would
      // claim slots already meant for them.
      started = std::min(clients, kPerRound);
    }
    for (int i = 0; i < std::min(clients, kPerRound); ++i) submit();
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return answered == kPerRound; });
  }
  State.SetItemsProcessed(State.iterations() * kPerRound);
  const StoreStats st = f.Db->Stats();
  // Averaged over the store's life: 2000 units in 100 commits would give 20. Zero commits gives 0
  // instead of a division by zero.
  State.counters["units_per_commit"] = st.Commits ? static_cast<double>(st.Units) / static_cast<double>(st.Commits) : 0;
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    State.counters["p50_us"] = latencies[latencies.size() / 2];
    // Multiplying first keeps the integer index exact: 2000 samples give 1980, always below the
    // size.
    State.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
  }
}

// Times password verification alone; the hash is made once, outside the loop. No Fixture is built
// here, so it calls InitCrypto itself.
void HashOnly(benchmark::State& State) {
  InitCrypto();
  StoredSecret s;
  const std::string pw = GeneratePassword();
  HashPassword(pw, s);
  for (auto _ : State) benchmark::DoNotOptimize(VerifyPassword(pw, s));
}

}  // namespace

// Real time is used because the benchmark thread spends the flight blocked, and its own CPU time
// would leave that wait out.
BENCHMARK_CAPTURE(Register, full_sync, true)->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK_CAPTURE(Register, os_flush, false)->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK_CAPTURE(RegisterSteady, full_sync, true)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RegisterSteady, os_flush, false)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Login)->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK(HashOnly);
BENCHMARK_MAIN();
