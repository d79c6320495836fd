#include "adb/devices.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "phone/phone_choice.hpp"

namespace {

using phone::Attached;

struct DevicesCase {
  const char* name;
  std::string output;  // what adb devices printed
  Attached attached;
  std::string serial;  // the phone's, where there is one
};

const std::string header = "List of devices attached\n";
const std::string daemon_start =
    "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n";
const std::string long_text(600, 'x');
const std::string emulator = "emulator-5554\tdevice\n";

const DevicesCase devices_cases[] = {
    {"nothing_at_all", "", Attached::none, ""},
    {"header_only", header + "\n", Attached::none, ""},
    {"one_ready", header + "8a7c1d2e\tdevice\n\n", Attached::ready, "8a7c1d2e"},
    {"one_unauthorized", header + "8a7c1d2e\tunauthorized\n\n", Attached::unauthorized, "8a7c1d2e"},
    // On its way to "device", a moment after it was plugged in.
    {"one_offline", header + "8a7c1d2e\toffline\n\n", Attached::settling, "8a7c1d2e"},
    {"one_authorizing", header + "8a7c1d2e\tauthorizing\n\n", Attached::settling, "8a7c1d2e"},
    {"one_connecting", header + "8a7c1d2e\tconnecting\n\n", Attached::settling, "8a7c1d2e"},
    {"one_without_permissions",
     header + "8a7c1d2e\tno permissions (missing udev rules? user is in the plugdev group); see "
              "[http://developer.android.com/tools/device.html]\n\n",
     Attached::no_permissions, "8a7c1d2e"},
    {"one_without_permissions_in_older_words",
     header + "????????????\tno permissions\n\n", Attached::no_permissions, ""},
    {"one_in_recovery", header + "8a7c1d2e\trecovery\n\n", Attached::not_booted, "8a7c1d2e"},
    {"one_in_sideload", header + "8a7c1d2e\tsideload\n\n", Attached::not_booted, "8a7c1d2e"},
    {"one_in_rescue", header + "8a7c1d2e\trescue\n\n", Attached::not_booted, "8a7c1d2e"},
    {"one_in_bootloader", header + "8a7c1d2e\tbootloader\n\n", Attached::other_state, "8a7c1d2e"},
    // A state is the whole of what follows the tab.
    {"state_that_starts_like_device", header + "8a7c1d2e\tdevices\n\n", Attached::other_state,
     "8a7c1d2e"},
    {"two_ready", header + "8a7c1d2e\tdevice\n5b3f9e01\tdevice\n\n", Attached::several, ""},
    {"two_whatever_their_states", header + "8a7c1d2e\tunauthorized\n5b3f9e01\toffline\n\n",
     Attached::several, ""},
    // A phone attached over the network is named by its address, and counts.
    {"phone_and_one_by_address", header + "8a7c1d2e\tdevice\n192.168.31.20:5555\tdevice\n\n",
     Attached::several, ""},
    {"phone_and_one_by_name_and_port", header + "8a7c1d2e\tdevice\nmyphone.lan:5555\tdevice\n\n",
     Attached::several, ""},
    // An emulator attached by a loopback address (MuMu, Nox, BlueStacks) is
    // on this computer, in whatever state adb keeps it.
    {"phone_beside_mumu", header + "127.0.0.1:16384\tdevice\n8a7c1d2e\tdevice\n\n", Attached::ready, "8a7c1d2e"},
    {"phone_beside_old_mumu", header + "8a7c1d2e\tdevice\n127.0.0.1:7555\tdevice\n\n", Attached::ready,
     "8a7c1d2e"},
    {"phone_beside_a_closed_nox", header + "127.0.0.1:62001\toffline\n8a7c1d2e\tdevice\n\n", Attached::ready,
     "8a7c1d2e"},
    {"phone_beside_localhost", header + "localhost:5555\tdevice\n8a7c1d2e\tdevice\n\n", Attached::ready,
     "8a7c1d2e"},
    {"phone_beside_ipv6_loopback", header + "[::1]:5555\tdevice\n8a7c1d2e\tdevice\n\n", Attached::ready,
     "8a7c1d2e"},
    {"phone_beside_another_loopback", header + "127.0.0.2:5555\tdevice\n8a7c1d2e\tdevice\n\n", Attached::ready,
     "8a7c1d2e"},
    {"emulators_by_address_only", header + "127.0.0.1:16384\tdevice\n127.0.0.1:16416\toffline\n\n",
     Attached::none, ""},
    // Only a loopback address and a port make an emulator.
    {"loopback_without_a_port", header + "127.0.0.1\tdevice\n\n", Attached::ready, "127.0.0.1"},
    {"loopback_with_no_port_digits", header + "127.0.0.1:\tdevice\n\n", Attached::ready, "127.0.0.1:"},
    {"loopback_like_address", header + "127.0.0.1.5:5555\tdevice\n\n", Attached::ready, "127.0.0.1.5:5555"},
    {"address_that_starts_like_loopback", header + "1270.0.0.1:5555\tdevice\n\n", Attached::ready,
     "1270.0.0.1:5555"},
    {"localhost_in_a_longer_name", header + "mylocalhost:5555\tdevice\n\n", Attached::ready,
     "mylocalhost:5555"},
    {"crlf_line_ends", "List of devices attached\r\n8a7c1d2e\tdevice\r\n\r\n", Attached::ready,
     "8a7c1d2e"},
    {"crlf_unauthorized", "List of devices attached\r\n8a7c1d2e\tunauthorized\r\n\r\n",
     Attached::unauthorized, "8a7c1d2e"},
    {"daemon_start_lines", daemon_start + header + "8a7c1d2e\tdevice\n\n", Attached::ready,
     "8a7c1d2e"},
    {"daemon_start_lines_and_no_device", daemon_start + header + "\n", Attached::none, ""},
    {"no_blank_last_line", header + "8a7c1d2e\tdevice\n", Attached::ready, "8a7c1d2e"},
    {"no_final_line_end", header + "8a7c1d2e\tdevice", Attached::ready, "8a7c1d2e"},
    // Cut, its state is not known: neither ready nor unauthorized.
    {"overlong_device_line", header + "8a7c1d2e\tdevice" + long_text + "\n\n",
     Attached::other_state, "8a7c1d2e"},
    {"overlong_line_then_device", header + long_text + "\n8a7c1d2e\tdevice\n\n", Attached::ready,
     "8a7c1d2e"},
    // Emulators on this computer are no phone, before or after it, in any
    // state.
    {"emulator_only", header + emulator + "\n", Attached::none, ""},
    {"emulator_before_phone", header + emulator + "8a7c1d2e\tdevice\n\n", Attached::ready,
     "8a7c1d2e"},
    {"phone_before_emulators",
     header + "8a7c1d2e\tdevice\n" + emulator + "emulator-5556\toffline\n\n", Attached::ready,
     "8a7c1d2e"},
    {"emulator_and_unauthorized_phone", header + emulator + "8a7c1d2e\tunauthorized\n\n",
     Attached::unauthorized, "8a7c1d2e"},
    {"two_phones_and_an_emulator",
     header + "8a7c1d2e\tdevice\n" + emulator + "5b3f9e01\tdevice\n\n", Attached::several, ""},
    {"emulator_crlf", "List of devices attached\r\nemulator-5554\tdevice\r\n\r\n", Attached::none,
     ""},
    // Only the prefix makes an emulator.
    {"emulator_without_its_dash", header + "emulator5554\tdevice\n\n", Attached::ready,
     "emulator5554"},
    // The serial is all before the tab, spaces and all.
    {"serial_with_a_space", header + "HT7 1A2B\tdevice\n\n", Attached::ready, "HT7 1A2B"},
    {"empty_serial", header + "\tdevice\n\n", Attached::ready, ""},
    // adb's words for a device that gives no serial are no serial either.
    {"no_serial_number", header + "(no serial number)\tdevice\n\n", Attached::ready, ""},
    {"no_serial_in_older_words", header + "????????????\tdevice\n\n", Attached::ready, ""},
    {"no_serial_unauthorized", header + "(no serial number)\tunauthorized\n\n",
     Attached::unauthorized, ""},
    {"words_like_no_serial", header + "(no serial number)x\tdevice\n\n", Attached::ready,
     "(no serial number)x"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DevicesCase& c, std::ostream* os) { *os << c.name; }

class ReadDevices : public testing::TestWithParam<DevicesCase> {};

TEST_P(ReadDevices, TellsWhatIsAttached) {
  const DevicesCase& c = GetParam();
  std::string bytes = c.output;
  std::FILE* in = fmemopen(bytes.data(), bytes.size(), "r");
  ASSERT_NE(in, nullptr);
  const phone::DevicesLeft devices = phone::summarise(adb::read_devices(in));
  EXPECT_EQ(devices.attached, c.attached);
  EXPECT_EQ(std::string(devices.serial), c.serial);
  EXPECT_EQ(std::getc(in), EOF) << "the listing must be read to its end";
  std::fclose(in);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReadDevices, testing::ValuesIn(devices_cases),
                         [](const testing::TestParamInfo<DevicesCase>& p) {
                           return std::string(p.param.name);
                         });

struct WirelessNameCase {
  const char* serial;
  const char* usb_serial;
  bool same_phone;
};

// A phone with wireless debugging on, as adb names it when mDNS found it:
// the same phone as the one with that USB serial, and no other.
TEST(WirelessName, CarriesTheUsbSerial) {
  const WirelessNameCase cases[] = {
      {"adb-8a7c1d2e-AbCd12._adb-tls-connect._tcp", "8a7c1d2e", true},
      {"adb-8a7c1d2e-AbCd12._adb-tls-connect._tcp.", "8a7c1d2e", true},
      {"adb-8a7c1d2e-x._adb._tcp", "8a7c1d2e", true},
      // A serial with a dash of its own.
      {"adb-R58M-12AB-Zz9._adb-tls-connect._tcp", "R58M-12AB", true},
      {"adb-8a7c1d2e-AbCd12._adb-tls-connect._tcp", "8a7c1d2", false},
      {"adb-8a7c1d2e-AbCd12._adb-tls-connect._tcp", "a7c1d2e", false},
      {"adb-8a7c1d2e-AbCd12._adb-tls-connect._tcp", "5b3f9e01", false},
      {"adb-8a7c1d2e-AbCd12._adb-tls-connect._tcp", "", false},
      {"adb-8a7c1d2e-._adb-tls-connect._tcp", "8a7c1d2e", false},
      {"adb-8a7c1d2e-AbCd12._adb-tls-pairing._tcp", "8a7c1d2e", false},
      {"adb-8a7c1d2e-AbCd12._adb-tls-connect._tcp.x", "8a7c1d2e", false},
      {"adb-8a7c1d2e-Ab.Cd._adb-tls-connect._tcp", "8a7c1d2e", false},
      {"8a7c1d2e", "8a7c1d2e", false},
      {"192.168.31.20:41235", "8a7c1d2e", false},
  };
  for (const WirelessNameCase& c : cases) {
    EXPECT_EQ(adb::is_wireless_name_of(c.serial, c.usb_serial), c.same_phone) << c.serial << " " << c.usb_serial;
  }
}

}  // namespace
