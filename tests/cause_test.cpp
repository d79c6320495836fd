// Why a run could not go on: adb's trouble, what the computer sees on USB,
// and the words for each reason.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adb_table.hpp"
#include "e2e/support.hpp"
#include "phone/cause.hpp"
#include "phone/phone_choice.hpp"
#include "phone/usb_look.hpp"
#include "screen_texts/reasons.hpp"
#include "system/windows_version.hpp"

namespace {

using namespace tables;
using phone::Reason;

struct UsbCase {
  const char* name;
  std::vector<usb::SeenDevice> devices;
  std::optional<Reason> reason;
  std::vector<std::string> listed{};  // the serials adb lists
};

// Many devices, none of them a phone: a hub full of them, as a phone shop
// has, with a root hub and a keyboard among them.
std::vector<usb::SeenDevice> many_others(int count) {
  std::vector<usb::SeenDevice> devices = {usb::root_hub, usb::a_keyboard};
  for (int i = 0; i < count; ++i) {
    devices.push_back({0x0BDA, static_cast<unsigned>(0x8000 + i), {usb::storage, usb::hub}, "S" + std::to_string(i)});
  }
  return devices;
}

std::vector<usb::SeenDevice> plus(std::vector<usb::SeenDevice> devices, const usb::SeenDevice& last) {
  devices.push_back(last);
  return devices;
}

TEST(UsbLook, SaysWhyAdbListsNoPhone) {
  using namespace usb;
  const UsbCase cases[] = {
      {"nothing", {}, std::nullopt},
      {"hub_and_keyboard", {root_hub, a_keyboard}, std::nullopt},
      {"xiaomi_peripheral", {root_hub, xiaomi_mouse}, std::nullopt},
      {"another_makers_phone_for_files", {{samsung, 0x6860, {mtp}}}, std::nullopt},
      // Debugging off: the phone there for files, photos, tethering, storage.
      {"files", {root_hub, a_keyboard, {xiaomi, 0xFF40, {mtp}}}, Reason::debugging_off},
      {"photos", {{xiaomi, 0xFF10, {ptp}}}, Reason::debugging_off},
      {"tethering", {{xiaomi, 0xFF80, {rndis, {0x0A, 0x00, 0x00, true}}}}, Reason::debugging_off},
      {"tethering_as_misc", {{xiaomi, 0xFF80, {rndis_misc}}}, Reason::debugging_off},
      {"mass_storage", {{xiaomi, 0x0001, {storage}}}, Reason::debugging_off},
      // The debugging interface there, composite or alone.
      {"held", {{xiaomi, 0xFF48, {mtp, debugging}}}, Reason::interface_claimed},
      {"held_alone", {{xiaomi, 0xFF68, {debugging}}}, Reason::interface_claimed},
      {"another_makers_phone_held", {{samsung, 0x6860, {mtp, debugging}}}, Reason::interface_claimed},
      {"no_driver", {{xiaomi, 0xFF48, {mtp, debugging_without_driver}}}, Reason::no_driver},
      {"no_driver_alone", {{xiaomi, 0xFF68, {debugging_without_driver}}}, Reason::no_driver},
      {"fastboot", {root_hub, {google, 0xD00D, {fastboot}}}, Reason::fastboot},
      // Two phones that disagree: the first state in the order wins.
      {"fastboot_beside_debugging_off", {{xiaomi, 0xFF40, {mtp}}, {google, 0xD00D, {fastboot}}},
       Reason::fastboot},
      {"no_driver_beside_held",
       {{xiaomi, 0xFF48, {mtp, debugging}}, {xiaomi, 0xFF49, {mtp, debugging_without_driver}}},
       Reason::no_driver},
      {"held_beside_debugging_off", {{xiaomi, 0xFF40, {mtp}}, {samsung, 0x6860, {mtp, debugging}}},
       Reason::interface_claimed},
      // A device whose serial adb lists, in whatever state, is not why adb
      // lists no phone; one that shows no serial, or another, may be.
      {"listed_tablet", {{samsung, 0x6860, {mtp, debugging}, "R52N70ABC"}}, std::nullopt, {"R52N70ABC"}},
      {"listed_in_other_case", {{samsung, 0x6860, {mtp, debugging}, "r52n70abc"}}, std::nullopt,
       {"R52N70ABC"}},
      {"listed_tablet_beside_the_phone_off",
       {{samsung, 0x6860, {mtp, debugging}, "R52N70ABC"}, {xiaomi, 0xFF40, {mtp}, "8a7c1d2e"}},
       Reason::debugging_off, {"R52N70ABC"}},
      {"another_serial_listed", {{samsung, 0x6860, {mtp, debugging}, "R52N70ABC"}}, Reason::interface_claimed,
       {"R52N70ABD"}},
      {"no_serial_shown", {{samsung, 0x6860, {mtp, debugging}}}, Reason::interface_claimed, {""}},
      // Past any number of devices, the phone is still seen.
      {"phone_last_of_81", plus(many_others(78), {xiaomi, 0xFF48, {mtp, debugging}, "8a7c1d2e"}),
       Reason::interface_claimed},
      {"phone_last_of_81_off", plus(many_others(78), {xiaomi, 0xFF40, {mtp}}), Reason::debugging_off},
      {"phone_with_20_interfaces",
       {{xiaomi, 0xFF48, {mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp, mtp,
                          mtp, fastboot}}},
       Reason::fastboot},
  };
  for (const UsbCase& c : cases) {
    std::vector<adb::Device> listed(c.listed.size());
    for (std::size_t i = 0; i < c.listed.size(); ++i) {
      listed[i].state = adb::State::ready;
      std::snprintf(listed[i].serial, sizeof listed[i].serial, "%s", c.listed[i].c_str());
    }
    usb::attached = &c.devices;
    usb::readable = true;
    EXPECT_EQ(phone::usb_reason(usb::read, {listed.data(), listed.size()}), c.reason) << c.name;
  }
}

// The look is taken only where no device adb lists is the phone, and a list
// that cannot be read says no more than before.
TEST(UsbLook, OnlyWhereNoPhoneIsListed) {
  const std::vector<usb::SeenDevice> in_fastboot = {{usb::google, 0xD00D, {usb::fastboot}}};
  struct LookCase {
    const char* name;
    Reason reason;
    bool usb_read;
    Reason said;
  };
  const LookCase cases[] = {
      {"no_device", Reason::no_device, true, Reason::fastboot},
      {"no_device_unread", Reason::no_device, false, Reason::no_device},
      {"no_apps", Reason::no_apps, true, Reason::fastboot},
      {"no_apps_unread", Reason::no_apps, false, Reason::no_apps},
      {"offline", Reason::offline, true, Reason::offline},
      {"unknown", Reason::unknown, true, Reason::unknown},
  };
  for (const LookCase& c : cases) {
    AdbTable table{.usb = in_fastboot, .usb_read = c.usb_read};
    current = &table;
    EXPECT_EQ(phone::cause_of(table_adb, table_computer(), c.reason).reason, c.said) << c.name;
  }
  AdbTable nothing_there{};
  current = &nothing_there;
  EXPECT_EQ(phone::cause_of(table_adb, table_computer(), Reason::no_device).reason, Reason::no_device);
  current = nullptr;
}

// The new reason's text is the GBK of its words, made here from UTF-8.
TEST(ReasonText, PortReservedSaysWhatToDo) {
  const std::string utf8 =
      "adb的端口被Windows保留：请重启电脑后再运行程序；仍然不行时，以管理员身份运行net stop "
      "winnat和net start winnat";
  const std::string out = e2e::to_gbk(utf8);
  EXPECT_EQ(out.size(), 109U);
  EXPECT_EQ(screen::reason_text(Reason::port_reserved), out);
}

// Every reason has a text of its own.
TEST(ReasonText, OneForEachReason) {
  std::set<const char*> texts;
  for (int i = 0; i <= static_cast<int>(Reason::unknown); ++i) {
    const char* text = screen::reason_text(static_cast<Reason>(i));
    ASSERT_NE(text, nullptr) << i;
    EXPECT_TRUE(texts.insert(text).second) << "reason " << i << " shares its text";
  }
}

// An adb that crashed, or whose server could not start with nothing in its
// way: on Windows 7 and 8 it is asked which release it is, and one that no
// longer runs there (34.0.5 on, or one that crashes when asked) is named;
// elsewhere, or for an older release, the box stays as it was.
TEST(TooNew, OnlyOnOlderWindowsAndOnlyForANewerAdb) {
  const sys::PathChar* const path = reinterpret_cast<const sys::PathChar*>("x");
  const Outcome crash{End::exited, 128 + SIGSEGV};
  const Outcome server_fails{End::exited, 1};
  const Outcome version_crashes{End::exited, 128 + SIGSEGV};
  struct TooNewCase {
    const char* name;
    Outcome list;
    AdbTable adb;
    Reason reason;
    int version_asks;
  };
  const TooNewCase cases[] = {
      {"crash_on_windows_10", crash, {}, Reason::adb_crashed, 0},
      {"crash_on_windows_7", crash, {.windows_before_10 = true}, Reason::adb_too_new, 1},
      {"crash_on_windows_7_asked_too", crash, {.windows_before_10 = true, .version_outcome = version_crashes},
       Reason::adb_too_new, 1},
      {"crash_on_windows_7_of_34_0_3", crash, {.windows_before_10 = true, .version = {true, 34, 0, 3}},
       Reason::adb_crashed, 1},
      {"crash_on_windows_7_release_unsaid", crash, {.windows_before_10 = true, .version = {false, 0, 0, 0}},
       Reason::adb_crashed, 1},
      {"server_on_windows_7_of_34_0_5", server_fails, {.windows_before_10 = true, .version = {true, 34, 0, 5}},
       Reason::adb_too_new, 1},
      {"server_on_windows_7_of_34_0_3", server_fails, {.windows_before_10 = true, .version = {true, 34, 0, 3}},
       Reason::adb_server, 1},
      {"server_on_windows_7_release_unread", server_fails,
       {.windows_before_10 = true, .version_outcome = {End::exited, 1}}, Reason::adb_server, 1},
      {"server_on_windows_7_held_port", server_fails, {.holder = {true, path}, .windows_before_10 = true},
       Reason::adb_server, 0},
      {"server_on_windows_7_reserved_port", server_fails, {.reserved = true, .windows_before_10 = true},
       Reason::port_reserved, 0},
      {"server_on_windows_10", server_fails, {}, Reason::adb_server, 0},
  };
  for (const TooNewCase& c : cases) {
    AdbTable table = c.adb;
    current = &table;
    const std::optional<Reason> listed = phone::list_reason(c.list, table_computer());
    ASSERT_TRUE(listed) << c.name;
    EXPECT_EQ(phone::cause_of(table_adb, table_computer(), *listed).reason, c.reason) << c.name;
    EXPECT_EQ(table.version_asks, c.version_asks) << c.name;
  }
  current = nullptr;
}

// The release the box names for Windows 7 and 8 is the one known to run
// there, older than the first that does not.
TEST(TooNew, NamesTheReleaseKnownToRun) {
  const adb::Version known = adb::known_before_windows_10;
  const std::string release =
      std::to_string(known.major) + "." + std::to_string(known.minor) + "." + std::to_string(known.patch);
  EXPECT_NE(std::string(screen::reason_text(Reason::adb_too_new)).find(release), std::string::npos) << release;
  EXPECT_FALSE(adb::at_least(known, adb::first_not_before_windows_10));
}

// Windows' version as the system reports it: 7, 8 and 8.1 are 6.x, 10 and
// 11 both 10.0.
TEST(WindowsVersion, OlderThan10) {
  EXPECT_TRUE(sys::before_windows_10(6));
  EXPECT_TRUE(sys::before_windows_10(5));
  EXPECT_FALSE(sys::before_windows_10(10));
  EXPECT_FALSE(sys::before_windows_10(11));
}

}  // namespace
