#include "dialogue/devices.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using dialogue::Attached;

struct DevicesCase {
  const char* name;
  std::string output;  // what adb devices printed
  Attached attached;
};

const std::string header = "List of devices attached\n";
const std::string daemon_start =
    "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n";
const std::string long_text(600, 'x');

const DevicesCase devices_cases[] = {
    {"nothing_at_all", "", Attached::none},
    {"header_only", header + "\n", Attached::none},
    {"one_ready", header + "8a7c1d2e\tdevice\n\n", Attached::ready},
    {"one_unauthorized", header + "8a7c1d2e\tunauthorized\n\n", Attached::unauthorized},
    {"one_offline", header + "8a7c1d2e\toffline\n\n", Attached::other_state},
    {"one_without_permissions",
     header + "8a7c1d2e\tno permissions (missing udev rules? user is in the plugdev group); see "
              "[http://developer.android.com/tools/device.html]\n\n",
     Attached::other_state},
    {"one_in_recovery", header + "8a7c1d2e\trecovery\n\n", Attached::other_state},
    {"one_in_sideload", header + "8a7c1d2e\tsideload\n\n", Attached::other_state},
    // A state is the whole of what follows the tab.
    {"state_that_starts_like_device", header + "8a7c1d2e\tdevices\n\n", Attached::other_state},
    {"two_ready", header + "8a7c1d2e\tdevice\nemulator-5554\tdevice\n\n", Attached::several},
    {"two_whatever_their_states", header + "8a7c1d2e\tunauthorized\n5b3f9e01\toffline\n\n",
     Attached::several},
    {"crlf_line_ends", "List of devices attached\r\n8a7c1d2e\tdevice\r\n\r\n", Attached::ready},
    {"crlf_unauthorized", "List of devices attached\r\n8a7c1d2e\tunauthorized\r\n\r\n",
     Attached::unauthorized},
    {"daemon_start_lines", daemon_start + header + "8a7c1d2e\tdevice\n\n", Attached::ready},
    {"daemon_start_lines_and_no_device", daemon_start + header + "\n", Attached::none},
    {"no_blank_last_line", header + "8a7c1d2e\tdevice\n", Attached::ready},
    {"no_final_line_end", header + "8a7c1d2e\tdevice", Attached::ready},
    // Cut, its state is not known: neither ready nor unauthorized.
    {"overlong_device_line", header + "8a7c1d2e\tdevice" + long_text + "\n\n",
     Attached::other_state},
    {"overlong_line_then_device", header + long_text + "\n8a7c1d2e\tdevice\n\n", Attached::ready},
};

class ReadDevices : public testing::TestWithParam<DevicesCase> {};

TEST_P(ReadDevices, TellsWhatIsAttached) {
  const DevicesCase& c = GetParam();
  std::string bytes = c.output;
  std::FILE* in = fmemopen(bytes.data(), bytes.size(), "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(dialogue::read_devices(in), c.attached);
  EXPECT_EQ(std::getc(in), EOF) << "the listing must be read to its end";
  std::fclose(in);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReadDevices, testing::ValuesIn(devices_cases),
                         [](const testing::TestParamInfo<DevicesCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
