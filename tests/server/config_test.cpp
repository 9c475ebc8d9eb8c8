// The house players' level in the server configuration: 1 by default, 1 to 5 accepted, anything
// else refused with the key named.
#include <gtest/gtest.h>

#include <string>

#include "server/config.h"

namespace {

TEST(ServerConfig, HouseLevelIsReadAndRangeChecked) {
  std::string error;
  EXPECT_EQ(rackmoor::server::DefaultConfig().HouseLevel, 1);
  for (int level : {1, 3, 5}) {
    const auto c = rackmoor::server::ParseConfig(R"({"house_level": )" + std::to_string(level) + "}", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->HouseLevel, level);
  }
  for (const char* bad : {R"({"house_level": 0})", R"({"house_level": 6})", R"({"house_level": "5"})"}) {
    error.clear();
    EXPECT_FALSE(rackmoor::server::ParseConfig(bad, error)) << bad;
    EXPECT_NE(error.find("house_level"), std::string::npos) << error;
  }
}

}  // namespace
