// The phone's decisions on what adb said, on their own types: what the
// device list's exit status says of adb, what the devices left say of the
// phone, and where a run that went on failed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <set>
#include <vector>

#include "adb/usb.hpp"

#include "e2e/support.hpp"
#include "phone/phone_choice.hpp"
#include "phone/usb_look.hpp"
#include "phone/verdict.hpp"
#include "screen_texts/reasons.hpp"

namespace {

using phone::Attached;
using phone::Reason;

using sys::End;
using sys::Outcome;

struct StatusCase {
  Outcome outcome;
  std::optional<Reason> reason;
};

TEST(ListReason, TellsAdbsTroubleFromHowTheListEnded) {
  const StatusCase cases[] = {
      {{End::exited, 0}, std::nullopt},
      {{End::past_limit, 0}, Reason::adb_silent},
      {{End::not_started, 0}, Reason::unknown},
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
      // Another NTSTATUS, an access violation say, is adb failing otherwise.
      {{End::exited, static_cast<int>(0xC0000005U)}, Reason::adb_server},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(phone::list_reason(c.outcome), c.reason)
        << static_cast<int>(c.outcome.end) << " " << c.outcome.status;
  }
}

struct DevicesCase {
  Attached attached;
  const char* serial;
  bool any_left_out;
  bool others_attached;
  std::optional<Reason> reason;
};

TEST(DevicesReason, TellsWhyThereIsNoPhone) {
  const DevicesCase cases[] = {
      {Attached::ready, "p", false, false, std::nullopt},
      {Attached::ready, "p", true, true, std::nullopt},
      {Attached::none, "", false, false, Reason::no_device},
      // Devices there, none with the four apps.
      {Attached::none, "", true, true, Reason::no_apps},
      {Attached::several, "", false, false, Reason::several},
      {Attached::several, "", true, true, Reason::several},
      {Attached::unauthorized, "u", true, true, Reason::unauthorized},
      {Attached::not_booted, "r", false, false, Reason::not_booted},
      {Attached::other_state, "o", false, false, Reason::offline},
      // A phone without a serial is adb's to pick only where it is alone.
      {Attached::ready, "", false, false, std::nullopt},
      {Attached::ready, "", false, true, Reason::several},
      {Attached::ready, "", true, true, Reason::several},
  };
  for (const DevicesCase& c : cases) {
    phone::DevicesLeft devices{c.attached, {}};
    std::snprintf(devices.serial, sizeof devices.serial, "%s", c.serial);
    EXPECT_EQ(phone::devices_reason(devices, c.any_left_out, c.others_attached), c.reason)
        << static_cast<int>(c.attached) << " '" << c.serial << "' " << c.any_left_out << " "
        << c.others_attached;
  }
}

struct AnsweredCase {
  Outcome outcome;
  bool wrote;
  bool answered;
};

// adb ends with 1 when it never reached the phone, and writes only on its
// error output; the phone's pm writes its claims and Failure lines, and
// ends with 255 where it threw.
TEST(AnsweredByPhone, TakesThePhonesWordsOrStatusOnly) {
  const AnsweredCase cases[] = {
      {{End::exited, 0}, true, true},
      {{End::exited, 0}, false, true},
      {{End::exited, 255}, false, true},
      {{End::exited, 1}, true, true},
      {{End::exited, 1}, false, false},
      {{End::exited, sys::not_found}, false, false},
      {{End::exited, -1}, false, false},
      {{End::past_limit, 0}, true, false},
      {{End::not_started, 0}, false, false},
  };
  for (const AnsweredCase& c : cases) {
    EXPECT_EQ(phone::answered_by_phone(c.outcome, c.wrote), c.answered)
        << static_cast<int>(c.outcome.end) << " " << c.outcome.status << " " << c.wrote;
  }
}

struct PhoneCase {
  phone::PackageSet not_as_wanted;
  phone::CommandResults said;
  Reason reason;
};

TEST(CauseOnPhone, NamesThePackagesBeforeTheFolder) {
  using phone::CheckedResult;
  const PhoneCase cases[] = {
      {0b0100, {0, CheckedResult::done}, Reason::refused},
      {0b1001, {0, CheckedResult::failed}, Reason::refused},
      {0, {0, CheckedResult::failed}, Reason::folder},
      // A quiet read did not come back: its words never reached the console.
      {0, {0, CheckedResult::done}, Reason::unread},
      // A check that never reached the phone proves nothing either way.
      {0, {0, CheckedResult::unproven}, Reason::unread},
      // A package adb never got to the phone: running again does it.
      {0b0100, {0b0100, CheckedResult::done}, Reason::unknown},
      {0b0101, {0b0100, CheckedResult::failed}, Reason::unknown},
      // Only an unanswered package that is not as wanted counts.
      {0b0001, {0b0100, CheckedResult::done}, Reason::refused},
  };
  for (const PhoneCase& c : cases) {
    const phone::Cause cause = phone::cause_on_phone(c.not_as_wanted, c.said);
    EXPECT_EQ(cause.reason, c.reason) << c.not_as_wanted << " " << c.said.unanswered;
    EXPECT_EQ(cause.packages, c.reason == Reason::refused ? c.not_as_wanted : 0U);
    EXPECT_EQ(cause.port_holder, nullptr);
  }
}

// What the computer sees on USB, as plain records.
namespace usb {

// An interface by its class, subclass and protocol, and whether its driver
// works (Windows).
struct Kind {
  unsigned char class_code;
  unsigned char subclass;
  unsigned char protocol;
  bool driver_works;
};

constexpr Kind debugging{0xFF, 0x42, 0x01, true};
constexpr Kind debugging_without_driver{0xFF, 0x42, 0x01, false};
constexpr Kind fastboot{0xFF, 0x42, 0x03, true};
constexpr Kind mtp{0xFF, 0xFF, 0x00, true};
constexpr Kind ptp{0x06, 0x01, 0x01, true};
constexpr Kind rndis{0xE0, 0x01, 0x03, true};
constexpr Kind rndis_misc{0xEF, 0x04, 0x01, true};
constexpr Kind storage{0x08, 0x06, 0x50, true};
constexpr Kind hub{0x09, 0x00, 0x00, true};
constexpr Kind keyboard{0x03, 0x01, 0x01, true};
constexpr Kind mouse{0x03, 0x01, 0x02, true};

constexpr unsigned xiaomi = 0x2717;
constexpr unsigned google = 0x18D1;
constexpr unsigned samsung = 0x04E8;

struct Device {
  unsigned vendor;
  unsigned product;
  std::vector<Kind> interfaces;
  std::string serial{};  // empty: the device shows none
};

const Device root_hub{0x1D6B, 0x0002, {hub}};
const Device a_keyboard{0x046D, 0xC31C, {keyboard}};
const Device xiaomi_mouse{xiaomi, 0x5001, {mouse}};

// The devices the reader below tells, and whether it can read them.
const std::vector<Device>* attached = nullptr;
bool readable = true;

bool read(const sys::UsbVisitor& visitor) {
  if (!readable) return false;
  for (const Device& device : *attached) {
    for (const Kind& kind : device.interfaces) {
      visitor.seen(visitor.context, {device.vendor, device.product, device.serial.c_str(), kind.class_code,
                                     kind.subclass, kind.protocol, kind.driver_works});
    }
  }
  return true;
}

}  // namespace usb

// What adb says, as a table: the devices it lists, each device's answer to
// the query of all its packages, and the phone's answers to the state's
// queries. The policy's calls are noted.
struct Said {
  std::vector<std::pair<std::string, adb::State>> devices{};
  std::size_t emulators = 0;
  Outcome list_outcome{End::exited, 0};
  // Serials whose -u query fails, or lists nothing; all others list Android's
  // packages, and those in with_apps the four as well.
  std::set<std::string> failing{};
  std::set<std::string> empty{};
  std::set<std::string> with_apps{};
  // What the phone lists as enabled, and whether that query fails.
  unsigned enabled_named = 0;
  bool enabled_fails = false;
  sys::Listener holder{false, nullptr};
  bool own_adb = false;  // the holder is the adb the programs run
  bool reserved = false;
  std::vector<usb::Device> usb{};  // what the computer sees on USB
  bool usb_read = true;
  // Devices adb lists from its second list on: a phone plugged in a moment
  // before the first.
  std::vector<std::pair<std::string, adb::State>> later{};

  std::string aimed{};
  std::vector<std::string> asked{};  // each -u query, by the serial aimed at
  int lists = 0;
  int waits = 0;  // for adb to list a new device
};

Said* said = nullptr;

Outcome list_devices(adb::DeviceList& list) {
  ++said->lists;
  if (said->lists > 1 && !said->later.empty()) said->devices = said->later;
  list.count = said->devices.size();
  list.emulators = said->emulators;
  for (std::size_t i = 0; i < said->devices.size() && i < adb::devices_capacity; ++i) {
    list.items[i].state = said->devices[i].second;
    std::snprintf(list.items[i].serial, sizeof list.items[i].serial, "%s",
                  said->devices[i].first.c_str());
  }
  return said->list_outcome;
}

Outcome list_packages(const char* query_line, adb::Listing& listing) {
  const std::string query = query_line;
  listing = adb::Listing{};
  if (query.find(" -u") != std::string::npos) {
    said->asked.push_back(said->aimed);
    if (said->failing.count(said->aimed) != 0) return {End::exited, 1};
    if (said->empty.count(said->aimed) != 0) return {End::exited, 0};
    listing.packages = 2;
    if (said->with_apps.count(said->aimed) != 0) {
      listing.packages += 4;
      listing.named = 0b1111;
    }
    return {End::exited, 0};
  }
  if (said->enabled_fails) return {End::exited, 1};
  listing.packages = 2 + 4;
  listing.named = said->enabled_named;
  return {End::exited, 0};
}

void aim_at(const char* serial) { said->aimed = serial; }
bool was_ended() { return false; }
sys::Listener port_holder() { return said->holder; }
bool is_own_adb(const sys::PathChar* /*path*/) { return said->own_adb; }
bool port_reserved() { return said->reserved; }
bool usb_devices(const sys::UsbVisitor& visitor) {
  usb::attached = &said->usb;
  usb::readable = said->usb_read;
  return usb::read(visitor);
}
void wait_for_new_devices() { ++said->waits; }

const phone::AdbPort table_adb = {list_devices, list_packages, aim_at,      was_ended,           port_holder,
                                      is_own_adb,   port_reserved, usb_devices, wait_for_new_devices};

// Devices by address, none with the four, and their serials.
std::vector<std::pair<std::string, adb::State>> others(int first, int count) {
  std::vector<std::pair<std::string, adb::State>> devices;
  for (int i = first; i < first + count; ++i) {
    devices.emplace_back("127.0.0.1:" + std::to_string(16384 + i), adb::State::ready);
  }
  return devices;
}

std::vector<std::string> serials(const std::vector<std::pair<std::string, adb::State>>& devices) {
  std::vector<std::string> all;
  for (const auto& device : devices) all.push_back(device.first);
  return all;
}

const std::string phone_serial = "8a7c1d2e";
const std::pair<std::string, adb::State> the_phone{phone_serial, adb::State::ready};

std::vector<std::pair<std::string, adb::State>> with(std::vector<std::pair<std::string, adb::State>> devices,
                                                    std::size_t at,
                                                    const std::pair<std::string, adb::State>& device) {
  devices.insert(devices.begin() + static_cast<std::ptrdiff_t>(at), device);
  return devices;
}

struct ChoiceCase {
  const char* name;
  Said said;
  std::optional<Reason> reason;
  // -u queries, in order; "all" stands for every device listed, in order.
  std::vector<std::string> asked;
  int waits = 0;  // for a phone adb does not list yet
};

std::vector<ChoiceCase> choice_cases() {
  const auto phone_with_apps = [](Said s) {
    s.with_apps.insert(phone_serial);
    return s;
  };
  const auto second = std::pair<std::string, adb::State>{"5b3f9e01", adb::State::ready};
  Said two_phones{.devices = with(with(others(0, 18), 9, the_phone), 15, second)};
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
       Reason::not_booted, {"127.0.0.1:16384", "127.0.0.1:16385", "127.0.0.1:16386"}},
      {"offline_alone", {.devices = {{"o", adb::State::other}}}, Reason::offline, {}},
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
       Reason::unknown, {}},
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
  };
}

TEST(ChoosePhone, JudgesEveryDeviceOnce) {
  for (const ChoiceCase& c : choice_cases()) {
    Said table = c.said;
    said = &table;
    static phone::PhoneChoice known;
    const std::optional<phone::Cause> cause = phone::choose_phone(table_adb, known);
    const std::optional<Reason> reason = cause ? std::optional<Reason>(cause->reason) : std::nullopt;
    EXPECT_EQ(reason, c.reason) << c.name;
    const std::vector<std::string> asked =
        c.asked == std::vector<std::string>{"all"} ? serials(c.said.devices) : c.asked;
    EXPECT_EQ(table.asked, asked) << c.name;
    EXPECT_EQ(table.waits, c.waits) << c.name;
    if (!reason) {
      EXPECT_EQ(table.aimed, std::string(known.phone)) << c.name << ": every later call goes to the phone";
    }
  }
  said = nullptr;
}

struct VerdictCase {
  const char* name;
  Said said;  // as adb answers after the commands
  phone::Wanted wanted;
  phone::CommandResults commands;
  std::optional<Reason> reason;
  phone::PackageSet packages;
  int lists;  // device lists the verdict asked for
  bool names_holder = false;
};

TEST(Verdict, ComesFromThePhonesOwnListing) {
  const sys::PathChar* const path = reinterpret_cast<const sys::PathChar*>("x");
  const sys::Listener holder{true, path};
  using phone::CheckedResult;
  constexpr phone::CommandResults all_done{0, CheckedResult::done};
  const VerdictCase cases[] = {
      {"done", {.devices = {the_phone}}, phone::Wanted::not_enabled, all_done, std::nullopt, 0, 0},
      {"refused", {.devices = {the_phone}, .enabled_named = 0b0101}, phone::Wanted::not_enabled,
       all_done, Reason::refused, 0b0101, 1},
      {"folder", {.devices = {the_phone}}, phone::Wanted::not_enabled, {0, CheckedResult::failed},
       Reason::folder, 0, 1},
      // The folder's check never reached the phone: never done.
      {"folder_unproven", {.devices = {the_phone}}, phone::Wanted::not_enabled,
       {0, CheckedResult::unproven}, Reason::unread, 0, 1},
      // adb never got a command to the phone: not the phone's refusal.
      {"unanswered", {.devices = {the_phone}, .enabled_named = 0b0100}, phone::Wanted::not_enabled,
       {0b0100, CheckedResult::done}, Reason::unknown, 0, 1},
      // Not read: no packages named, whatever the listing said.
      {"not_read", {.devices = {the_phone}, .enabled_named = 0b0001, .enabled_fails = true},
       phone::Wanted::not_enabled, all_done, Reason::unread, 0, 1},
      // The restore program's read of what the phone has, empty on a legacy
      // shell that lost the failure's status, is no read either.
      {"restore_not_read", {.devices = {the_phone}, .empty = {phone_serial}, .enabled_named = 0b1111},
       phone::Wanted::enabled, all_done, Reason::unread, 0, 1},
      {"restored", {.devices = {the_phone}, .with_apps = {phone_serial}, .enabled_named = 0b1111},
       phone::Wanted::enabled, all_done, std::nullopt, 0, 0},
      {"phone_gone", {.enabled_named = 0b0001}, phone::Wanted::not_enabled, all_done,
       Reason::no_device, 0, 1},
      {"gone_beside_the_one_left_out", {.devices = {{"127.0.0.1:16384", adb::State::ready}},
                                        .enabled_named = 0b0001},
       phone::Wanted::not_enabled, all_done, Reason::no_device, 0, 1},
      // Another maker's tablet, debugging on, adb lists it and it lacks the
      // four: when the phone is gone, the tablet is not why.
      {"gone_beside_a_listed_tablet_on_usb",
       {.devices = {{"R52N70ABC", adb::State::ready}},
        .enabled_named = 0b0001,
        .usb = {{usb::samsung, 0x6860, {usb::mtp, usb::debugging}, "R52N70ABC"}}},
       phone::Wanted::not_enabled, all_done, Reason::no_device, 0, 1},
      {"gone_and_held_beside_a_listed_tablet",
       {.devices = {{"R52N70ABC", adb::State::ready}},
        .enabled_named = 0b0001,
        .usb = {{usb::samsung, 0x6860, {usb::mtp, usb::debugging}, "R52N70ABC"},
                {usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial}}},
       phone::Wanted::not_enabled, all_done, Reason::interface_claimed, 0, 1},
      {"server_fails", {.list_outcome = {End::exited, 1}, .enabled_fails = true},
       phone::Wanted::not_enabled, all_done, Reason::adb_server, 0, 1},
      {"server_fails_on_a_reserved_port",
       {.list_outcome = {End::exited, 1}, .enabled_fails = true, .reserved = true},
       phone::Wanted::not_enabled, all_done, Reason::port_reserved, 0, 1},
      {"server_fails_with_a_program_on_the_port",
       {.list_outcome = {End::exited, 1}, .enabled_fails = true, .holder = holder, .reserved = true},
       phone::Wanted::not_enabled, all_done, Reason::adb_server, 0, 1, true},
      // A listener whose path cannot be read still holds the port: no guess
      // at a reserved one, and no path to name.
      {"server_fails_with_an_unnamed_program_on_the_port",
       {.list_outcome = {End::exited, 1}, .enabled_fails = true, .holder = {true, nullptr},
        .reserved = true},
       phone::Wanted::not_enabled, all_done, Reason::adb_server, 0, 1},
      // The server of the programs' own adb is not in the way.
      {"server_fails_with_its_own_server_on_the_port",
       {.list_outcome = {End::exited, 1}, .enabled_fails = true, .holder = holder, .own_adb = true},
       phone::Wanted::not_enabled, all_done, Reason::adb_server, 0, 1},
  };
  for (const VerdictCase& c : cases) {
    Said table = c.said;
    said = &table;
    static phone::PhoneChoice known;
    // Left out at the start: a device by address, and a tablet on USB.
    known.left_out_count = 2;
    std::snprintf(known.left_out[0], sizeof known.left_out[0], "127.0.0.1:16384");
    std::snprintf(known.left_out[1], sizeof known.left_out[1], "R52N70ABC");
    std::snprintf(known.phone, sizeof known.phone, "%s", phone_serial.c_str());
    // The phone, aimed at from the start, is read; then judged.
    table.aimed = phone_serial;
    const phone::PhoneState state = phone::read_phone(table_adb, c.wanted);
    table.asked.clear();
    const std::optional<phone::Cause> cause = phone::judge(table_adb, known, state, c.commands);
    EXPECT_EQ(cause ? std::optional<Reason>(cause->reason) : std::nullopt, c.reason) << c.name;
    if (cause) {
      EXPECT_EQ(cause->packages, c.packages) << c.name;
      EXPECT_EQ(cause->port_holder, c.names_holder ? path : nullptr) << c.name;
    }
    EXPECT_EQ(table.lists, c.lists) << c.name;
    EXPECT_EQ(table.asked, std::vector<std::string>{}) << c.name << ": no device asked again";
  }
  said = nullptr;
}


struct UsbCase {
  const char* name;
  std::vector<usb::Device> devices;
  std::optional<Reason> reason;
  std::vector<std::string> listed{};  // the serials adb lists
};

// Many devices, none of them a phone: a hub full of them, as a phone shop
// has, with a root hub and a keyboard among them.
std::vector<usb::Device> many_others(int count) {
  std::vector<usb::Device> devices = {usb::root_hub, usb::a_keyboard};
  for (int i = 0; i < count; ++i) {
    devices.push_back({0x0BDA, static_cast<unsigned>(0x8000 + i), {usb::storage, usb::hub}, "S" + std::to_string(i)});
  }
  return devices;
}

std::vector<usb::Device> plus(std::vector<usb::Device> devices, const usb::Device& last) {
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

// The look is taken only where the run would say there is no phone, and a
// list that cannot be read says no more than before.
TEST(UsbLook, OnlyWhereNoPhoneIsListed) {
  const std::vector<usb::Device> in_fastboot = {{usb::google, 0xD00D, {usb::fastboot}}};
  struct Case {
    const char* name;
    Reason reason;
    bool usb_read;
    Reason said;
  };
  const Case cases[] = {
      {"no_device", Reason::no_device, true, Reason::fastboot},
      {"no_device_unread", Reason::no_device, false, Reason::no_device},
      {"no_apps", Reason::no_apps, true, Reason::no_apps},
      {"offline", Reason::offline, true, Reason::offline},
      {"unknown", Reason::unknown, true, Reason::unknown},
  };
  for (const Case& c : cases) {
    Said table{.usb = in_fastboot, .usb_read = c.usb_read};
    said = &table;
    EXPECT_EQ(phone::cause_of(table_adb, c.reason).reason, c.said) << c.name;
  }
  Said nothing_there{};
  said = &nothing_there;
  EXPECT_EQ(phone::cause_of(table_adb, Reason::no_device).reason, Reason::no_device);
  said = nullptr;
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

}  // namespace
