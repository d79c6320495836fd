// adb lists no phone: what the computer sees on USB says why, whatever else
// adb lists; and a phone that slips off USB at the end of a run and is back
// a moment later.
#include <deque>

#include "e2e/expectations.hpp"
#include "e2e/scenario.hpp"

namespace e2e {
namespace {

// A device adb lists beside the phone that is not the phone: an emulator by
// address, left out unasked, with nothing on USB, or another maker's
// tablet with debugging on, asked and left out, whose serial USB shows.
struct Beside {
  const char* name;
  std::string state;
  std::vector<std::string> asked;
  std::vector<UsbDevice> usb;
  // Where the rows beside it run: the tablet's under Wine too, whose USB
  // look matches serials of its own.
  Platforms runs_on;
};

Scenario on(Platforms platforms, Scenario s) {
  s.runs_on = platforms;
  return s;
}

// The choice where no device adb lists is the phone: the USB look says why
// as it does with none listed, and where it finds the phone's working
// debugging interface the one wait follows; where USB shows no phone, the
// box says what the devices left out say.
std::vector<Scenario> beside_others() {
  const UsbDevice keyboard{0x046d, 0xc31c, {{3, 1, 1}}};
  const Beside others[] = {
      {"mumu", emulator_at(mumu_serial), {}, {keyboard}, Platforms::native},
      {"nox", emulator_at(nox_serial), {}, {keyboard}, Platforms::native},
      {"a_tablet", tablet, {tablet_serial}, {tablet_on_usb}, Platforms::both},
  };
  std::vector<Scenario> rows;
  // The rows' names, made here, for as long as the rows are there.
  static std::deque<std::string> names;
  const auto name = [](const std::string& text) { return names.emplace_back(text).c_str(); };
  for (const Beside& other : others) {
    const std::string beside = std::string("_beside_") + other.name;
    const auto usb_and = [&other](const UsbDevice& device) { return joined_usb(other.usb, {device}); };
    rows.push_back(on(other.runs_on,
                      not_started(name("stops_when_debugging_is_off" + beside),
                                  with_usb({O, other.state + in_state(phone(), "unplugged")},
                                           usb_and({0x2717, 0xff40, {mtp}, true, phone_serial})),
                                  {reason_debugging_off, {}}, {.asked = other.asked})));
    rows.push_back(native_only(not_started(name("stops_when_the_phone_is_in_fastboot" + beside),
                                           with_usb({O, other.state + in_state(phone(), "unplugged")},
                                                    usb_and({0x18d1, 0xd00d, {fastboot}})),
                                           {reason_fastboot, {}}, {.asked = other.asked})));
    rows.push_back(on(other.runs_on, done(name("optimises_a_phone_plugged_in_a_moment_ago" + beside),
                                          with_usb({O, other.state + phone("eeee", "arrives_after 2\n")},
                                                   usb_and({0x2717, 0xff48, {mtp, debugging}, true, phone_serial})),
                                          {.waited = true, .asked_before_wait = other.asked})));
    rows.push_back(native_only(not_started(name("stops_without_a_phone_on_usb" + beside),
                                           with_usb({O, other.state + in_state(phone(), "unplugged")}, other.usb),
                                           {other.asked.empty() ? reason_no_device : reason_no_apps, {}},
                                           {.asked = other.asked})));
  }
  // The restore program's choice is the same.
  rows.push_back(native_only(not_started("restore_stops_when_debugging_is_off_beside_a_tablet",
                                         with_usb({R, tablet + in_state(optimised_phone(), "unplugged")},
                                                  {tablet_on_usb, {0x2717, 0xff40, {mtp}, true, phone_serial}}),
                                         {reason_debugging_off, {}}, {.asked = {tablet_serial}})));
  return rows;
}

// A program's calls up to the slip: the phone answers its first commands,
// the rest and the final reads reach nowhere; then where the phone is, and
// a moment later once more.
std::vector<std::string> calls_until_the_slip(ProgramKind program, std::size_t answered) {
  std::vector<std::string> calls = {"devices", "devices", phone_serial + ": shell pm list packages -u --user 0"};
  std::vector<std::string> aimed = program == R ? restore_commands() : optimiser_commands;
  if (program == O) aimed.push_back(std::string("shell ls -d ") + ad_folder);
  const std::vector<std::string>& reads = program == R ? restore_queries : optimiser_queries;
  aimed.insert(aimed.end(), reads.begin(), reads.end());
  for (std::size_t i = 0; i < aimed.size(); ++i) {
    calls.push_back((i < answered ? phone_serial : std::string("nowhere")) + ": " + aimed[i]);
  }
  calls.emplace_back("devices");
  calls.emplace_back("devices");
  return calls;
}

// What a program reads of the phone once it is back after a slip: the
// optimiser's folder check and the listings.
std::vector<std::string> read_again(ProgramKind program) {
  std::vector<std::string> calls;
  if (program == O) calls.push_back(phone_serial + ": shell ls -d " + ad_folder);
  for (const std::string& query : program == R ? restore_queries : optimiser_queries) {
    calls.push_back(phone_serial + ": " + query);
  }
  return calls;
}

// The phone's debugging interface, still on USB while adb lists nothing of
// the phone.
const UsbDevice phone_on_usb{0x2717, 0xff48, {mtp, debugging}, true, phone_serial};

// Slipped off USB as the last command ends, the phone's debugging interface
// still on USB.
Setup slipping(const std::string& after_the_slip) {
  return with_usb({O, phone("eeee", "unplug_after 6\n" + after_the_slip)}, {phone_on_usb});
}

// A device plugged in while the phone is away, listed from the device list
// that follows the wait.
std::string plugged_in_during_the_slip(const std::string& device) { return device + "arrives_after 3\n"; }

// The slip rows with another device plugged in meanwhile: every later read
// goes to the phone chosen, and no other device is judged in its place.
std::vector<Scenario> slips_beside_a_new_device() {
  const std::string ad_folder_check = phone_serial + ": shell ls -d " + ad_folder;
  const UsbDevice second_on_usb{0x2717, 0xff48, {mtp, debugging}, true, second_serial};
  // Both platforms: the exe's look at USB is SetupAPI's.
  return {
      // The cable slips before the folder's removal, a tablet is plugged in
      // meanwhile, and the phone is back: the phone still has the folder.
      failed("fails_when_a_tablet_is_plugged_in_during_a_slip",
             with_usb({O, phone("eeee", "unplug_after 5\nback_after 1\n") +
                              plugged_in_during_the_slip(tablet)},
                      {phone_on_usb, tablet_on_usb}),
             {reason_folder, {}},
             {.errors = phone_gone_error,
              .folder_left = true,
              .calls = joined(calls_until_the_slip(O, 4),
                              {tablet_serial + ": shell pm list packages -u --user 0", ad_folder_check,
                               phone_serial + ": shell pm list packages -e --user 0", "devices"})}),
      // Another Xiaomi phone, with the four, while the phone stays away.
      failed("fails_when_another_phone_is_plugged_in_during_a_slip",
             with_usb({O, phone("eeee", "unplug_after 5\n") + plugged_in_during_the_slip(second_phone)},
                      {phone_on_usb, second_on_usb}),
             {reason_interface_claimed, {}},
             {.errors = phone_gone_error,
              .folder_left = true,
              .calls = joined(calls_until_the_slip(O, 4),
                              {second_serial + ": shell pm list packages -u --user 0"})}),
      // The restore program, two apps brought back before the slip.
      failed("restore_fails_when_a_tablet_is_plugged_in_during_a_slip",
             with_usb({R, optimised_phone("dddd", "unplug_after 5\nback_after 1\n") +
                              plugged_in_during_the_slip(tablet)},
                      {phone_on_usb, tablet_on_usb}),
             {reason_unknown, {}},
             {.phone_output = restored({all_four[0], all_four[1]}),
              .errors = times(4, phone_gone_error),
              .after = "eedd",
              .calls = joined(calls_until_the_slip(R, 4),
                              {tablet_serial + ": shell pm list packages -u --user 0",
                               phone_serial + ": shell pm list packages -e --user 0",
                               phone_serial + ": shell pm list packages -u --user 0", "devices"})}),
  };
}

}  // namespace

std::vector<Scenario> usb_scenarios() {
  std::vector<Scenario> rows = {
      // Back a moment later: the phone's state is read again, and nothing
      // more is sent to it.
      native_only(done("optimises_a_phone_back_after_a_slip", slipping("back_after 1\n"),
                       {.calls = joined(calls_until_the_slip(O, 5), read_again(O))})),
      // Re-plugged, and listed as offline for a moment, as a phone re-plugged
      // is: waited for as well, at once or after the wait for its interface
      // on USB, then read again.
      done("optimises_a_phone_back_at_once_listed_offline",
           {O, phone("eeee", "unplug_after 6\nback_after 0\nback_as offline\n")},
           {.calls = joined(calls_until_the_slip(O, 5), read_again(O))}),
      native_only(done("optimises_a_phone_back_after_the_wait_still_offline",
                       slipping("back_after 1\nback_as offline\n"),
                       {.calls = joined(calls_until_the_slip(O, 5), joined({"devices"}, read_again(O)))})),
      done("restore_finishes_with_a_phone_back_at_once_listed_offline",
           {R, optimised_phone("dddd", "unplug_after 9\nback_after 0\nback_as offline\n")},
           {.calls = joined(calls_until_the_slip(R, 8), read_again(R))}),
      native_only(done("restore_finishes_with_a_phone_back_after_the_wait_still_offline",
                       with_usb({R, optimised_phone("dddd", "unplug_after 9\nback_after 1\nback_as offline\n")},
                                {phone_on_usb}),
                       {.calls = joined(calls_until_the_slip(R, 8), joined({"devices"}, read_again(R)))})),
      // Still away: the reason is the one its interface on USB gives.
      native_only(failed("fails_when_the_phone_stays_away_after_a_slip", slipping(""),
                         {reason_interface_claimed, {}}, {.calls = calls_until_the_slip(O, 5)})),
      not_started("stops_when_debugging_is_off",
                  with_usb({O, in_state(phone(), "unplugged")}, {{0x2717, 0xff40, {mtp}}}),
                  {reason_debugging_off, {}}),
      not_started("stops_when_the_phone_is_in_fastboot",
                  with_usb({O, in_state(phone(), "unplugged")}, {{0x18d1, 0xd00d, {fastboot}}}),
                  {reason_fastboot, {}}),
      not_started(
          "restore_stops_when_another_program_holds_the_phone",
          with_usb({R, in_state(optimised_phone(), "unplugged")}, {{0x2717, 0xff48, {mtp, debugging}}}),
          {reason_interface_claimed, {}}, {.waited = true}),
      // A keyboard and a Xiaomi mouse are no phone: the box says what it did.
      native_only(not_started("stops_without_a_device_beside_a_keyboard_and_a_xiaomi_mouse",
                              with_usb({O, in_state(phone(), "unplugged")},
                                       {{0x046d, 0xc31c, {{3, 1, 1}}}, {0x2717, 0x5001, {{3, 1, 2}}}}),
                              {reason_no_device, {}})),
      // The phone gone mid-run, and left in Fastboot: said when finding why.
      native_only(gone_mid_run("fails_when_the_phone_goes_into_fastboot",
                               with_usb({O, phone()}, {{0x18d1, 0xd00d, {fastboot}}}),
                               {reason_fastboot, {}})),
      // A phone plugged in just before: on USB, its debugging interface
      // working, and not yet listed by adb, which is asked once more a
      // moment later.
      done("optimises_a_phone_plugged_in_a_moment_ago",
           with_usb({O, phone("eeee", "arrives_after 2\n")},
                    {{0x2717, 0xff48, {mtp, debugging}, true, phone_serial}}),
           {.waited = true}),
      not_started("stops_when_a_phone_on_usb_is_still_not_listed",
                  with_usb({O, in_state(phone(), "unplugged")},
                           {{0x2717, 0xff48, {mtp, debugging}, true, phone_serial}}),
                  {reason_interface_claimed, {}}, {.waited = true}),
      // Another maker's tablet, debugging on, listed by adb and left out:
      // when the phone is gone, the tablet on USB is not why.
      gone_mid_run("fails_when_the_phone_is_gone_beside_a_listed_tablet",
                   with_usb({O, phone() + tablet}, {tablet_on_usb}),
                   {reason_no_device, {}}, {phone_serial, tablet_serial}),
      // A phone shop's hub: the phone among eighty other devices is seen.
      not_started("stops_when_debugging_is_off_among_eighty_devices",
                  with_usb({O, in_state(phone(), "unplugged")},
                           joined_usb(other_usb_devices(80), {{0x2717, 0xff40, {mtp}, true, phone_serial}})),
                  {reason_debugging_off, {}}),
      // Windows: the debugging interface without a working driver.
      windows_only(not_started(
          "stops_when_the_debugging_interface_has_no_driver",
          with_usb({O, in_state(phone(), "unplugged")}, {{0x2717, 0xff48, {mtp, debugging}, false}}),
          {reason_no_driver, {}})),
      windows_only(
          not_started("stops_when_the_single_debugging_interface_has_no_driver",
                      with_usb({O, in_state(phone(), "unplugged")}, {{0x2717, 0xff68, {debugging}, false}}),
                      {reason_no_driver, {}})),
      // Linux: adb lists a phone it may not open.
      native_only(not_started("stops_when_adb_may_not_open_the_phone",
                              {O, in_state(phone(), "no_permissions")}, {reason_no_permissions, {}})),
  };
  for (Scenario& s : beside_others()) rows.push_back(std::move(s));
  for (Scenario& s : slips_beside_a_new_device()) rows.push_back(std::move(s));
  return rows;
}

}  // namespace e2e
