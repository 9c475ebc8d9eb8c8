// `rackmoor --providers simulated` as a player starts it: the simulated services come up, the store's
// signing key goes to the credential store and only its public key to the settings; an unknown
// provider set is a usage error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "support/run_command.h"
#include "support/temp_env.h"

namespace {

TEST(ProvidersStartTest, SimulatedServicesStartAndKeepTheStoreKeyOutOfTheSettings) {
  testsupport::TempDir home{"rackmoor-providers"};
  ASSERT_TRUE(home.Made());
  const auto run = testsupport::RunGame(home.Path(), "--headless --providers simulated --mode training --quit-after 0.2");
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
  const auto logFile = home.Path() / "state" / "rackmoor" / "rackmoor.log";
  const std::string log = testsupport::ReadFile(logFile);
  EXPECT_NE(log.find("Platform services: simulated"), std::string::npos) << log;
  EXPECT_NE(log.find("Simulated store: receipts signed with public key "), std::string::npos) << log;
  const std::string settings = testsupport::ReadFile(home.Path() / "config" / "rackmoor" / "settings.json");
  EXPECT_NE(settings.find("SimulatedStorePublicKey"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("SimulatedStoreKey\""), std::string::npos) << settings;  // the secret seed is not here

  const auto desktop = testsupport::RunGame(home.Path(), "--headless --mode training --quit-after 0.2");
  EXPECT_EQ(WEXITSTATUS(desktop.status), 0) << desktop.out;
  EXPECT_NE(testsupport::ReadFile(logFile).find("Platform services: desktop"), std::string::npos);

  const auto bad = testsupport::RunGame(home.Path(), "--headless --providers phone");
  EXPECT_EQ(WEXITSTATUS(bad.status), 2) << bad.out;
  EXPECT_NE(bad.out.find("bad value for --providers"), std::string::npos) << bad.out;
}

}  // namespace
