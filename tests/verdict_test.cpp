// What the phone's own state says of a run that went on.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adb_table.hpp"
#include "phone/verdict.hpp"

namespace {

using namespace tables;
using phone::Reason;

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
      {{End::no_interpreter, 0}, false, false},
  };
  for (const AnsweredCase& c : cases) {
    EXPECT_EQ(phone::answered_by_phone(c.outcome, c.wrote), c.answered)
        << static_cast<int>(c.outcome.end) << " " << c.outcome.status << " " << c.wrote;
  }
}

struct PhoneCase {
  phone::PackageSet not_as_wanted;
  phone::CommandResults results;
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
    const phone::Cause cause = phone::cause_on_phone(c.not_as_wanted, c.results);
    EXPECT_EQ(cause.reason, c.reason) << c.not_as_wanted << " " << c.results.unanswered;
    EXPECT_EQ(cause.packages, c.reason == Reason::refused ? c.not_as_wanted : 0U);
    EXPECT_EQ(cause.port_holder, nullptr);
  }
}

struct VerdictCase {
  const char* name;
  AdbTable adb;  // as adb answers after the commands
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
      {"gone_beside_the_one_left_out", {.devices = {{"192.168.31.20:5555", adb::State::ready}},
                                        .enabled_named = 0b0001},
       phone::Wanted::not_enabled, all_done, Reason::no_device, 0, 1},
      // Another maker's tablet, debugging on, adb lists it and it lacks the
      // four: when the phone is gone, the tablet is not why.
      {"gone_beside_a_listed_tablet_on_usb",
       {.devices = {{"R52N70ABC", adb::State::ready}},
        .enabled_named = 0b0001,
        .usb = {{usb::samsung, 0x6860, {usb::mtp, usb::debugging}, "R52N70ABC"}}},
       phone::Wanted::not_enabled, all_done, Reason::no_device, 0, 1},
      // Its debugging interface still on USB: waited for once, and looked
      // for again.
      {"gone_and_held_beside_a_listed_tablet",
       {.devices = {{"R52N70ABC", adb::State::ready}},
        .enabled_named = 0b0001,
        .usb = {{usb::samsung, 0x6860, {usb::mtp, usb::debugging}, "R52N70ABC"},
                {usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial}}},
       phone::Wanted::not_enabled, all_done, Reason::interface_claimed, 0, 2},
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
    AdbTable table = c.adb;
    current = &table;
    static phone::PhoneChoice known;
    // Left out at the start: a device over the network, and a tablet on USB.
    known.left_out.count = 2;
    std::snprintf(known.left_out.serials[0], sizeof known.left_out.serials[0], "192.168.31.20:5555");
    std::snprintf(known.left_out.serials[1], sizeof known.left_out.serials[1], "R52N70ABC");
    std::snprintf(known.phone, sizeof known.phone, "%s", phone_serial.c_str());
    // The phone, aimed at from the start, is read; then judged.
    table.aimed = phone_serial;
    const phone::PhoneState state = phone::read_phone(table_adb, c.wanted);
    table.asked.clear();
    const std::optional<phone::Cause> cause =
        phone::final_verdict(table_adb, table_computer(), known, {c.wanted, phone::no_removals}, state, c.commands);
    EXPECT_EQ(cause ? std::optional<Reason>(cause->reason) : std::nullopt, c.reason) << c.name;
    if (cause) {
      EXPECT_EQ(cause->packages, c.packages) << c.name;
      EXPECT_EQ(cause->port_holder, c.names_holder ? path : nullptr) << c.name;
    }
    EXPECT_EQ(table.lists, c.lists) << c.name;
    EXPECT_EQ(table.asked, std::vector<std::string>{}) << c.name << ": no device asked again";
  }
  current = nullptr;
}

struct SlipCase {
  const char* name;
  AdbTable adb;  // as adb answers from the verdict's device list on
  std::optional<Reason> reason;  // the verdict; none: done
  int waits;
  int lists;
};

// The phone slipped off USB during the final reads, which came back with
// nothing: where its debugging interface is still on USB, or adb lists it
// as still connecting, it is waited for, once for each, and found again
// only where adb lists it again, ready; then it is read again, and that
// reading judged.
TEST(BackAfterASlip, WaitsForAPhoneAMomentMayBringBack) {
  const usb::SeenDevice the_phone_on_usb{usb::xiaomi, 0xFF48, {usb::mtp, usb::debugging}, phone_serial};
  const SlipCase cases[] = {
      {"back", {.usb = {the_phone_on_usb}, .later = {the_phone}}, std::nullopt, 1, 2},
      // Back, and read again: the phone's own word on the four judges.
      {"back_and_refused", {.enabled_named = 0b0001, .usb = {the_phone_on_usb}, .later = {the_phone}},
       Reason::refused, 1, 3},
      {"still_away", {.usb = {the_phone_on_usb}}, Reason::interface_claimed, 1, 2},
      {"back_but_unauthorized", {.usb = {the_phone_on_usb}, .later = {{phone_serial, adb::State::unauthorized}}},
       Reason::unauthorized, 1, 2},
      // Re-plugged, and listed as still connecting for a moment: waited for
      // as well, at once or after the wait for its interface on USB, once
      // for each.
      {"back_at_once_listed_offline", {.devices = {{phone_serial, adb::State::settling}}, .later = {the_phone}},
       std::nullopt, 1, 2},
      {"back_after_the_wait_still_offline",
       {.usb = {the_phone_on_usb}, .later = {{phone_serial, adb::State::settling}}, .third = {the_phone}},
       std::nullopt, 2, 3},
      {"still_offline_after_the_wait", {.devices = {{phone_serial, adb::State::settling}}}, Reason::offline, 1, 2},
      {"on_usb_then_offline_for_good",
       {.usb = {the_phone_on_usb}, .later = {{phone_serial, adb::State::settling}}}, Reason::offline, 2, 3},
      // In another state than connecting: no moment changes it.
      {"back_in_the_bootloader", {.devices = {{phone_serial, adb::State::other}}}, Reason::offline, 0, 1},
      // Gone with nothing of it on USB: nothing to wait for.
      {"gone", {}, Reason::no_device, 0, 1},
      {"gone_into_fastboot", {.usb = {{usb::google, 0xD00D, {usb::fastboot}}}}, Reason::fastboot, 0, 1},
  };
  for (const SlipCase& c : cases) {
    AdbTable table = c.adb;
    current = &table;
    static phone::PhoneChoice known;
    known.left_out.count = 0;
    std::snprintf(known.phone, sizeof known.phone, "%s", phone_serial.c_str());
    const phone::PhoneState nothing_read{false, 0};
    const std::optional<phone::Cause> cause =
        phone::final_verdict(table_adb, table_computer(), known, {phone::Wanted::not_enabled, phone::no_removals},
                             nothing_read, {0, phone::CheckedResult::unproven});
    EXPECT_EQ(cause ? std::optional<Reason>(cause->reason) : std::nullopt, c.reason) << c.name;
    EXPECT_EQ(table.waits, c.waits) << c.name;
    EXPECT_EQ(table.lists, c.lists) << c.name;
  }
  current = nullptr;
}

}  // namespace
