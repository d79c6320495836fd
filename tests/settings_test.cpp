// The settings that name adb's server port and the time limit on calls.

#include <gtest/gtest.h>

#include <string>

#include "adb/settings.hpp"

namespace {

struct SettingCase {
  const char* setting;  // null: not set
  unsigned port;
  unsigned limit;
};

// Whole numbers in range count; anything else means the default.
const SettingCase setting_cases[] = {
    {nullptr, 5037, 30}, {"", 5037, 30},      {"1", 1, 1},           {"3600", 3600, 3600},
    {"3601", 3601, 30},  {"65535", 65535, 30}, {"65536", 5037, 30},  {"0", 5037, 30},
    {"-5", 5037, 30},    {"12ab", 5037, 30},  {" 5", 5037, 30},     {"99999999999999999999", 5037, 30},
};

TEST(Settings, PortAndLimitTakeWholeNumbersInRange) {
  for (const SettingCase& c : setting_cases) {
    const std::string shown = c.setting == nullptr ? "(unset)" : c.setting;
    EXPECT_EQ(adb::port_from(c.setting), c.port) << shown;
    EXPECT_EQ(adb::limit_from(c.setting), c.limit) << shown;
  }
}

}  // namespace
