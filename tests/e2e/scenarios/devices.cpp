// Which device is the phone: none, several, not ready, without the four, or
// beside emulators (by name or by a loopback address) and devices over the
// network, which are never acted on; a phone still connecting; and the
// phone gone mid-run.
#include "e2e/scenario.hpp"

namespace e2e {

std::vector<Scenario> devices_scenarios() {
  return {
      // No one phone ready, or nothing on it to do: no command runs.
      not_started("stops_without_a_device", {O, in_state(phone(), "unplugged")}, {reason_no_device, {}}),
      not_started("stops_with_two_phones", {O, phone() + second_phone}, {reason_several, {}},
                  {.asked = {phone_serial, second_serial}}),
      not_started("stops_when_unauthorized", {O, in_state(phone(), "unauthorized")},
                  {reason_unauthorized, {}}),
      // Offline still after a wait: the connection is broken.
      not_started("stops_when_offline", {O, in_state(phone(), "offline")}, {reason_offline, {}},
                  {.waited = true}),
      // In its recovery, not its system: replugging does not help.
      not_started("stops_when_the_phone_is_in_sideload", {O, in_state(phone(), "sideload")},
                  {reason_not_booted, {}}),
      not_started("stops_on_a_device_without_the_four", {O, not_a_miui_phone}, {reason_no_apps, {}},
                  {.reach = Reach::no_apps}),
      // An emulator on the computer is never acted on, and never in the way.
      done("optimises_the_phone_beside_an_emulator", {O, emulator + phone()}),
      not_started("stops_with_only_an_emulator", {O, emulator}, {reason_no_device, {}}),
      not_started("stops_with_two_phones_and_an_emulator", {O, phone() + emulator + second_phone},
                  {reason_several, {}}, {.asked = {phone_serial, second_serial}}),
      not_started("stops_when_unauthorized_beside_an_emulator",
                  {O, emulator + in_state(phone(), "unauthorized")}, {reason_unauthorized, {}}),
      // MuMu and Nox attach themselves by a loopback address: on this
      // computer, never the phone, and never asked anything, in whatever
      // state adb keeps them, as a closed Nox's entry stays offline.
      done("optimises_the_phone_beside_mumu", {O, emulator_at(mumu_serial) + phone()}),
      native_only(done("optimises_the_phone_beside_a_closed_nox", {O, phone() + emulator_at(nox_serial, "offline")})),
      native_only(not_started("stops_with_only_nox", {O, emulator_at(nox_serial)}, {reason_no_device, {}})),
      // A phone plugged in a moment ago, listed as still connecting: waited
      // for once, and taken.
      done("optimises_a_phone_still_connecting", {O, phone("eeee", "listed_as authorizing offline\n")},
           {.waited = true}),
      // A device without the four is never the phone, wherever it is
      // attached: it gets its query of packages, and nothing else.
      done("optimises_the_phone_beside_a_device_by_address", {O, phone() + by_address},
           {.asked = {phone_serial, address}}),
      done("optimises_the_phone_after_a_device_by_address", {O, by_address + phone()},
           {.asked = {address, phone_serial}}),
      not_started("stops_when_unauthorized_beside_a_device_by_address",
                  {O, in_state(phone(), "unauthorized") + by_address}, {reason_unauthorized, {}},
                  {.asked = {address}}),
      not_started("stops_with_two_devices_without_the_four", {O, not_a_miui_phone + by_address},
                  {reason_no_apps, {}}, {.asked = {phone_serial, address}}),
      // A phone with wireless debugging on, listed by USB and by the name
      // mDNS found it by: the same phone, and only its USB entry gets calls.
      done("optimises_a_phone_listed_twice_by_usb_and_wireless_debugging", {O, wireless_entry + phone()}),
      // Listed by an address and a port, the same phone cannot be told from
      // another: the box says why it may be listed twice.
      not_started("stops_with_a_phone_listed_twice_by_usb_and_address", {O, phone() + phone_by_address},
                  {reason_several, {}}, {.asked = {phone_serial, phone_address}}),
      // Any number of devices: each is judged once, and past what the
      // program can tell apart it asks none of them.
      done("optimises_the_phone_last_of_17_devices", {O, addresses(0, 16) + phone()},
           {.asked = joined(address_serials(0, 16), {phone_serial})}),
      // Under Wine, where each query starts cmd.exe and adb.exe anew, the
      // 17 devices above show the same for the exe.
      native_only(
          done("optimises_the_phone_in_the_middle_of_40_devices",
               {O, addresses(0, 20) + phone() + addresses(20, 19)},
               {.asked = joined(joined(address_serials(0, 20), {phone_serial}), address_serials(20, 19))})),
      native_only(not_started("stops_with_two_phones_among_20_devices",
                              {O, addresses(0, 17) + phone() + addresses(17, 1) + second_phone},
                              {reason_several, {}},
                              {.asked = joined(joined(address_serials(0, 17), {phone_serial}),
                                               joined(address_serials(17, 1), {second_serial}))})),
      not_started("stops_past_the_devices_it_can_tell_apart", {O, addresses(0, 64) + phone()},
                  {reason_several, {}}),
      // The phone went away mid-run: its cause is the device list's, with the
      // emulator still there left out of it.
      gone_mid_run("fails_when_the_phone_is_unplugged_beside_an_emulator", {O, phone() + emulator},
                   {reason_no_device, {}}),
      // Gone mid-run, the phone is gone: the device left out at the start
      // stays left out, unasked, and is no reason of its own.
      gone_mid_run("fails_when_the_phone_is_unplugged_beside_a_device_by_address", {O, phone() + by_address},
                   {reason_no_device, {}}, {phone_serial, address}),
      // The restore program finds its phone the same way.
      not_started("restore_stops_without_a_device", {R, in_state(optimised_phone(), "unplugged")},
                  {reason_no_device, {}}),
      not_started("restore_stops_when_unauthorized", {R, in_state(optimised_phone(), "unauthorized")},
                  {reason_unauthorized, {}}),
      done("restores_the_phone_beside_an_emulator", {R, optimised_phone() + emulator}),
      done("restores_the_phone_beside_a_device_by_address", {R, by_address + optimised_phone()},
           {.asked = {address, phone_serial}}),
      // The same choice of phone as the optimiser's row, which Wine runs.
      native_only(done("restores_the_phone_last_of_17_devices", {R, addresses(0, 16) + optimised_phone()},
                       {.asked = joined(address_serials(0, 16), {phone_serial})})),
      not_started("restore_stops_past_the_devices_it_can_tell_apart",
                  {R, addresses(0, 64) + optimised_phone()}, {reason_several, {}}),
      not_started("restore_stops_with_only_an_emulator", {R, emulator}, {reason_no_device, {}}),
      // adb lists a phone that gives no serial as "(no serial number)":
      // alone, it gets every call with ANDROID_SERIAL unset.
      done("optimises_a_phone_that_adb_lists_without_a_serial",
           with_env({O, serial_less_phone}, "ANDROID_SERIAL=" + phone_serial)),
      // A phone without a serial cannot be aimed at beside another device,
      // whatever the user's ANDROID_SERIAL names.
      native_only(not_started("stops_with_a_phone_without_a_serial_beside_an_emulator",
                              {O, serial_less_phone + emulator}, {reason_several, {}})),
      native_only(not_started("stops_with_a_phone_without_a_serial_beside_the_emulator_android_serial_names",
                              with_env({O, serial_less_phone + emulator}, "ANDROID_SERIAL=emulator-5554"),
                              {reason_several, {}})),
  };
}

}  // namespace e2e
