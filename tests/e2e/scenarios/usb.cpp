// adb lists no phone: what the computer sees on USB says why.
#include "e2e/scenario.hpp"

namespace e2e {

std::vector<Scenario> usb_scenarios() {
  return {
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
                   with_usb({O, phone() + "device " + tablet_serial + "\n" + android_packages},
                            {{0x04e8, 0x6860, {mtp, debugging}, true, tablet_serial}}),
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
}

}  // namespace e2e
