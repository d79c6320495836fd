// Which device is the phone: what the device list's end says of adb, what
// the devices left say of the phone, and the choice among the devices adb
// lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adb_table.hpp"
#include "phone/phone_choice.hpp"

namespace {

using namespace tables;
using phone::Attached;
using phone::Reason;

struct StatusCase {
  Outcome outcome;
  std::optional<Reason> reason;
  bool windows_before_10 = false;
};

TEST(ListReason, TellsAdbsTroubleFromHowTheListEnded) {
  const StatusCase cases[] = {
      {{End::exited, 0}, std::nullopt},
      {{End::past_limit, 0}, Reason::adb_silent},
      // A call the computer could not start, and a shell that cannot run.
      {{End::not_started, 0}, Reason::cannot_start},
      {{End::no_interpreter, 0}, Reason::no_shell},
      {{End::exited, sys::not_found}, Reason::no_adb},
      {{End::exited, 1}, Reason::adb_server},
      // Every status is adb's own, whatever its value: none stands for a
      // call past its limit.
      {{End::exited, -1}, Reason::adb_server},
      {{End::exited, -2}, Reason::adb_server},
      {{End::exited, static_cast<int>(0xFFFFFFFEU)}, Reason::adb_server},
      {{End::exited, 126}, Reason::adb_server},
      {{End::exited, 255}, Reason::adb_server},
      // Windows' loader: DLL not found, entry point not found, bad image,
      // DLL initialisation failed, as cmd.exe hands them on.
      {{End::exited, static_cast<int>(0xC0000135U)}, Reason::adb_broken},
      {{End::exited, static_cast<int>(0xC0000139U)}, Reason::adb_broken},
      {{End::exited, static_cast<int>(0xC000007BU)}, Reason::adb_broken},
      {{End::exited, static_cast<int>(0xC0000142U)}, Reason::adb_broken},
      // Before Windows 10 an entry point not found is an adb built for later
      // Windows; the loader's other failures stay the DLLs'.
      {{End::exited, static_cast<int>(0xC0000139U)}, Reason::adb_too_new, true},
      {{End::exited, static_cast<int>(0xC0000135U)}, Reason::adb_broken, true},
      {{End::exited, static_cast<int>(0xC000007BU)}, Reason::adb_broken, true},
      {{End::exited, 1}, Reason::adb_server, true},
      // A crash is adb's own. Statuses are the host's: here, a fault's
      // signal as sh reports it.
      {{End::exited, 128 + SIGSEGV}, Reason::adb_crashed},
      {{End::exited, 128 + SIGABRT}, Reason::adb_crashed},
      {{End::exited, 128 + SIGTERM}, Reason::adb_server},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(phone::list_reason(c.outcome, {c.windows_before_10}), c.reason)
        << static_cast<int>(c.outcome.end) << " " << c.outcome.status << " " << c.windows_before_10;
  }
}

struct DevicesLeftCase {
  Attached attached;
  const char* serial;
  bool any_left_out;
  bool others_attached;
  std::optional<Reason> reason;
};

TEST(DevicesReason, TellsWhyThereIsNoPhone) {
  const DevicesLeftCase cases[] = {
      {Attached::ready, "p", false, false, std::nullopt},
      {Attached::ready, "p", true, true, std::nullopt},
      {Attached::none, "", false, false, Reason::no_device},
      // Devices there, none with the four apps.
      {Attached::none, "", true, true, Reason::no_apps},
      {Attached::several, "", false, false, Reason::several},
      {Attached::several, "", true, true, Reason::several},
      {Attached::unauthorized, "u", true, true, Reason::unauthorized},
      {Attached::not_booted, "r", false, false, Reason::not_booted},
      {Attached::settling, "o", false, false, Reason::offline},
      {Attached::other_state, "o", false, false, Reason::offline},
      // A phone without a serial is adb's to pick only where it is alone.
      {Attached::ready, "", false, false, std::nullopt},
      {Attached::ready, "", false, true, Reason::several},
      {Attached::ready, "", true, true, Reason::several},
  };
  for (const DevicesLeftCase& c : cases) {
    phone::DevicesLeft devices{c.attached, {}};
    std::snprintf(devices.serial, sizeof devices.serial, "%s", c.serial);
    EXPECT_EQ(phone::devices_reason(devices, c.any_left_out, c.others_attached), c.reason)
        << static_cast<int>(c.attached) << " '" << c.serial << "' " << c.any_left_out << " "
        << c.others_attached;
  }
}

struct ChoiceCase {
  const char* name;
  AdbTable adb;
  std::optional<Reason> reason;
  // -u queries, in order; "all" stands for every device listed, in order.
  std::vector<std::string> asked;
  int waits = 0;  // for a phone adb does not list yet
};

std::vector<ChoiceCase> choice_cases() {
  const auto phone_with_apps = [](AdbTable s) {
    s.with_apps.insert(phone_serial);
    return s;
  };
  const auto& second = another_phone;
  const auto& tablet = a_tablet;
  const usb::SeenDevice tablet_on_usb{usb::samsung, 0x6860, {usb::mtp, usb::debugging}, tablet.first};
  const auto& wireless = the_phone_by_wireless;
  const auto by_address = std::pair<std::string, adb::State>{"192.168.31.20:41235", adb::State::ready};
  const auto the_phone_unauthorized = std::pair<std::string, adb::State>{phone_serial, adb::State::unauthorized};
  AdbTable two_phones{.devices = with(with(others(0, 18), 9, the_phone), 15, second)};
  two_phones.with_apps = {phone_serial, second.first};
  return {
      {"one_phone", phone_with_apps({.devices = {the_phone}}), std::nullopt, {phone_serial}},
      {"none", {}, Reason::no_device, {}},
      {"one_without_the_four", {.devices = {the_phone}}, Reason::no_apps, {phone_serial}},
      {"phone_last_of_17", phone_with_apps({.devices = with(others(0, 16), 16, the_phone)}),
       std::nullopt, {"all"}},
      {"phone_in_the_middle_of_40", phone_with_apps({.devices = with(others(0, 39), 20, the_phone)}),
       std::nullopt, {"all"}},
      {"two_phones_among_20", two_phones, Reason::several, {"all"}},
      // The capacity's edge: 64 are told apart, 65 are not, and none of
      // those is asked anything.
      {"phone_last_of_64", phone_with_apps({.devices = with(others(0, 63), 63, the_phone)}),
       std::nullopt, {"all"}},
      {"phone_last_of_65", phone_with_apps({.devices = with(others(0, 64), 64, the_phone)}),
       Reason::several, {}},
      // Nothing is known of a device whose query failed or listed nothing.
      {"beside_one_that_fails",
       phone_with_apps({.devices = {the_phone, {"x", adb::State::ready}}, .failing = {"x"}}),
       Reason::several, {phone_serial, "x"}},
      {"beside_one_that_lists_nothing",
       phone_with_apps({.devices = {{"x", adb::State::ready}, the_phone}, .empty = {"x"}}),
       Reason::several, {"x", phone_serial}},
      // A device that is not ready cannot be asked, and may be the phone.
      {"beside_one_unauthorized",
       phone_with_apps({.devices = {the_phone, {"y", adb::State::unauthorized}}}), Reason::several,
       {phone_serial}},
      {"unauthorized_alone", {.devices = {{"y", adb::State::unauthorized}}}, Reason::unauthorized, {}},
      {"in_recovery_beside_others", {.devices = with(others(0, 3), 1, {"r", adb::State::not_booted})},
       Reason::not_booted, serials(others(0, 3))},
      {"in_bootloader_alone", {.devices = {{"o", adb::State::other}}}, Reason::offline, {}},
      // Listed as still connecting (authorizing, offline) a moment after it
      // was plugged in: asked for once more after a wait.
      {"settling_then_ready", phone_with_apps({.devices = {{phone_serial, adb::State::settling}}, .later = {the_phone}}),
       std::nullopt, {phone_serial}, 1},
      {"still_settling_after_the_wait", {.devices = {{phone_serial, adb::State::settling}}}, Reason::offline, {},
       1},
      // On USB and not listed, then listed as still connecting: a wait for
      // each, and no more.
      {"on_usb_then_settling_then_ready",
       phone_with_apps({.usb = {{usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial}},
                        .later = {{phone_serial, adb::State::settling}},
                        .third = {the_phone}}),
       std::nullopt, {phone_serial}, 2},
      {"on_usb_then_still_settling",
       {.usb = {{usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial}},
        .later = {{phone_serial, adb::State::settling}}},
       Reason::offline, {}, 2},
      {"settling_beside_one_left_out",
       phone_with_apps({.devices = {{phone_serial, adb::State::settling}, tablet},
                        .later = {the_phone, tablet}}),
       std::nullopt, {tablet.first, phone_serial}, 1},
      // Waiting for the user's tap on the phone takes longer than a moment.
      {"unauthorized_not_waited_for", {.devices = {{phone_serial, adb::State::unauthorized}}, .later = {the_phone}},
       Reason::unauthorized, {}, 0},
      // A device listed with no serial cannot be asked alone, nor aimed at
      // beside another device, an emulator or one left out.
      {"no_serial", phone_with_apps({.devices = {{"", adb::State::ready}}}), std::nullopt, {}},
      {"no_serial_beside_an_emulator",
       phone_with_apps({.devices = {{"", adb::State::ready}}, .emulators = 1}), Reason::several, {}},
      {"no_serial_beside_one_left_out", {.devices = {{"", adb::State::ready}, {"x", adb::State::ready}}},
       Reason::several, {"x"}},
      {"list_past_its_limit", {.devices = {the_phone}, .list_outcome = {End::past_limit, 0}},
       Reason::adb_silent, {}},
      {"list_not_started", {.devices = {the_phone}, .list_outcome = {End::not_started, 0}},
       Reason::cannot_start, {}},
      {"list_fails", {.devices = {the_phone}, .list_outcome = {End::exited, 1}}, Reason::adb_server,
       {}},
      // A phone on USB, its debugging interface working, that adb does not
      // list yet: asked for once more after a wait, and taken.
      {"plugged_in_a_moment_ago",
       phone_with_apps({.usb = {{usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial}},
                        .later = {the_phone}}),
       std::nullopt, {phone_serial}, 1},
      {"still_not_listed_after_the_wait",
       {.usb = {{usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial}}}, Reason::interface_claimed, {}, 1},
      // Only then: a phone with debugging off is not waited for.
      {"debugging_off_not_waited_for", {.usb = {{usb::xiaomi, 0xFF40, {usb::mtp}}}, .later = {the_phone}},
       Reason::debugging_off, {}, 0},
      // Beside a device adb lists that is not the phone, a tablet of
      // another maker's: USB says why no phone is listed, the tablet never
      // why; left out once, it is not asked again.
      {"beside_a_tablet_debugging_off", {.devices = {tablet}, .usb = {tablet_on_usb, {usb::xiaomi, 0xFF40, {usb::mtp}}}},
       Reason::debugging_off, {tablet.first}, 0},
      {"beside_a_tablet_in_fastboot", {.devices = {tablet}, .usb = {tablet_on_usb, {usb::google, 0xD00D, {usb::fastboot}}}},
       Reason::fastboot, {tablet.first}, 0},
      {"beside_a_tablet_plugged_in_a_moment_ago",
       phone_with_apps({.devices = {tablet},
                        .usb = {tablet_on_usb, {usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial}},
                        .later = {tablet, the_phone}}),
       std::nullopt, {tablet.first, phone_serial}, 1},
      {"beside_a_tablet_nothing_on_usb", {.devices = {tablet}, .usb = {tablet_on_usb}}, Reason::no_apps,
       {tablet.first}, 0},
      // A phone with wireless debugging on, listed by USB and by the name
      // mDNS found it by: the same phone, through USB alone, whatever the
      // order or the USB entry's state.
      {"listed_twice_by_usb_and_wireless", phone_with_apps({.devices = {wireless, the_phone}}), std::nullopt,
       {phone_serial}},
      {"listed_twice_unauthorized_by_usb",
       phone_with_apps({.devices = {the_phone_unauthorized, wireless}}), Reason::unauthorized, {}},
      {"wireless_alone", {.devices = {wireless}, .with_apps = {wireless.first}}, std::nullopt, {wireless.first}},
      // By its address the wireless entry cannot be told from another phone.
      {"listed_twice_by_address", {.devices = {the_phone, by_address}, .with_apps = {phone_serial, by_address.first}},
       Reason::several, {phone_serial, by_address.first}},
  };
}

TEST(ChoosePhone, JudgesEveryDeviceOnce) {
  for (const ChoiceCase& c : choice_cases()) {
    AdbTable table = c.adb;
    current = &table;
    static phone::PhoneChoice known;
    const std::optional<phone::Cause> cause = phone::choose_phone(table_adb, table_computer(), known);
    const std::optional<Reason> reason = cause ? std::optional<Reason>(cause->reason) : std::nullopt;
    EXPECT_EQ(reason, c.reason) << c.name;
    const std::vector<std::string> asked =
        c.asked == std::vector<std::string>{"all"} ? serials(c.adb.devices) : c.asked;
    EXPECT_EQ(table.asked, asked) << c.name;
    EXPECT_EQ(table.waits, c.waits) << c.name;
    if (!reason) {
      EXPECT_EQ(table.aimed, std::string(known.phone)) << c.name << ": every later call goes to the phone";
    }
  }
  current = nullptr;
}

struct GoneCase {
  const char* name;
  AdbTable adb;  // as adb answers when the run is not done
  std::optional<Reason> reason;
  std::vector<std::string> asked;
  const char* phone = "8a7c1d2e";  // the serial of the phone chosen
  phone::Settling settling = phone::Settling::none;  // where a moment may bring it
};

// For a run that is not done: whether the phone chosen is still there and
// ready, by its serial, whatever else was plugged in meanwhile; and every
// later call aimed at it, whichever devices were asked.
TEST(CauseIfGone, TheOneDeviceLeftMustBeThePhoneChosen) {
  const auto& tablet = a_tablet;
  const auto& second = another_phone;
  const auto left_out = std::pair<std::string, adb::State>{"192.168.31.20:5555", adb::State::ready};
  const std::pair<std::string, adb::State> no_serial{"", adb::State::ready};
  const auto& wireless = the_phone_by_wireless;
  const usb::SeenDevice phone_on_usb{usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial};
  const GoneCase cases[] = {
      {"there", {.devices = {the_phone}}, std::nullopt, {}},
      {"there_beside_the_one_left_out", {.devices = {left_out, the_phone}}, std::nullopt, {}},
      {"there_beside_a_new_tablet", {.devices = {tablet, the_phone}}, std::nullopt, {tablet.first}},
      {"there_beside_a_new_phone", {.devices = {the_phone, second}, .with_apps = {second.first}},
       Reason::several, {second.first}},
      {"unauthorized_now", {.devices = {{phone_serial, adb::State::unauthorized}}}, Reason::unauthorized, {}},
      // Re-plugged: listed as still connecting for a moment.
      {"settling_now", {.devices = {{phone_serial, adb::State::settling}}}, Reason::offline, {}, "8a7c1d2e",
       phone::Settling::listed},
      {"in_another_state_now", {.devices = {{phone_serial, adb::State::other}}}, Reason::offline, {}},
      // A new device settling says nothing of the phone.
      {"gone_beside_a_new_device_settling", {.devices = {{second.first, adb::State::settling}}},
       Reason::no_device, {}},
      {"gone_beside_a_new_tablet", {.devices = {tablet}}, Reason::no_device, {tablet.first}},
      // Another phone with the four, alone: never taken for the phone.
      {"gone_beside_a_new_phone", {.devices = {second}, .with_apps = {second.first}}, Reason::no_device,
       {second.first}},
      {"gone_and_held_beside_a_new_phone",
       {.devices = {second}, .with_apps = {second.first}, .usb = {phone_on_usb}}, Reason::interface_claimed,
       {second.first}, "8a7c1d2e", phone::Settling::on_usb},
      {"gone_and_held", {.usb = {phone_on_usb}}, Reason::interface_claimed, {}, "8a7c1d2e",
       phone::Settling::on_usb},
      {"gone_beside_a_new_unauthorized_device", {.devices = {{"y", adb::State::unauthorized}}},
       Reason::no_device, {}},
      {"gone_beside_a_new_device_whose_query_fails", {.devices = {{"x", adb::State::ready}}, .failing = {"x"}},
       Reason::no_device, {"x"}},
      // A phone without a serial, chosen alone: not beside anything new.
      {"no_serial_there", {.devices = {no_serial}}, std::nullopt, {}, ""},
      {"no_serial_beside_a_new_tablet", {.devices = {no_serial, tablet}}, Reason::several, {tablet.first}, ""},
      {"no_serial_beside_an_emulator", {.devices = {no_serial}, .emulators = 1}, Reason::several, {}, ""},
      {"no_serial_gone_beside_a_new_phone", {.devices = {second}, .with_apps = {second.first}}, Reason::no_device,
       {second.first}, ""},
      // Wireless debugging turned on meanwhile: the same phone, not asked.
      {"there_and_listed_by_its_wireless_name_too", {.devices = {the_phone, wireless}}, std::nullopt, {}},
  };
  for (const GoneCase& c : cases) {
    AdbTable table = c.adb;
    current = &table;
    static phone::PhoneChoice known;
    known.left_out.count = 1;
    std::snprintf(known.left_out.serials[0], sizeof known.left_out.serials[0], "%s", left_out.first.c_str());
    std::snprintf(known.phone, sizeof known.phone, "%s", c.phone);
    table.aimed = c.phone;
    static phone::LaterLooks later;
    later.left_out.count = 0;
    later.waited = 0;
    const phone::Look look = phone::cause_if_gone(table_adb, table_computer(), known, later);
    const std::optional<phone::Cause>& cause = look.cause;
    EXPECT_EQ(cause ? std::optional<Reason>(cause->reason) : std::nullopt, c.reason) << c.name;
    EXPECT_EQ(look.settling, c.settling) << c.name;
    EXPECT_EQ(table.waits, 0) << c.name << ": a look alone never waits";
    EXPECT_EQ(table.asked, c.asked) << c.name;
    EXPECT_EQ(table.aimed, c.phone) << c.name << ": every later call goes to the phone chosen";
    // A device asked and left out now is not asked again.
    table.asked.clear();
    (void)phone::cause_if_gone(table_adb, table_computer(), known, later);
    for (const std::string& serial : c.asked) {
      const bool has_apps = table.with_apps.count(serial) != 0 || table.failing.count(serial) != 0;
      EXPECT_EQ(std::count(table.asked.begin(), table.asked.end(), serial), has_apps ? 1 : 0)
          << c.name << ": " << serial;
    }
  }
  current = nullptr;
}

}  // namespace
