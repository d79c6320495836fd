// Which device is the phone: the one attached and ready that has the four
// apps, told apart from emulators, devices by address and other makers'
// devices by what each lists.
#pragma once

#include <cstddef>
#include <optional>

#include "adb/devices.hpp"
#include "phone/adb_access.hpp"
#include "phone/words.hpp"
#include "system/calls/calls.hpp"

namespace phone {

// Devices left out as not the phone, by serial.
struct LeftOut {
  char serials[adb::devices_capacity][sys::line_capacity + 1];
  std::size_t count;
};

// What the start of a run learnt of the devices, for the cause of a run that
// is not done: those left out as not the phone, and the phone.
struct PhoneChoice {
  LeftOut left_out;
  char phone[sys::line_capacity + 1];
};

// Asks adb which devices it sees, and each device that is ready whether it
// has any of the four apps: one that lists packages and none of them is not
// the phone, wherever it is attached. No value where exactly one phone is
// left and ready: every later adb call is then aimed at it. Otherwise why
// there is none to act on; where no device listed is the phone, what the
// computer sees on USB says why. A phone plugged in a moment ago, on USB
// and not listed yet or listed as still connecting, is waited for, once for
// each; the devices left out are not asked again then.
std::optional<Cause> choose_phone(const AdbAccess& adb, const Computer& computer, PhoneChoice& choice);

// Where a moment may bring a phone a look did not find: adb looks for new
// USB devices about once a second, and lists a phone plugged in a moment
// ago, or back from a slip, as connecting for about as long.
enum class Settling : unsigned {
  none = 0,
  on_usb = 1,  // its debugging interface on USB, and adb lists nothing of it
  listed = 2,  // adb lists it as authorizing, connecting or offline
};

// One look at the devices adb lists: the cause where the phone is not there
// and ready, and where a moment may change that.
struct Look {
  std::optional<Cause> cause;
  Settling settling;
};

// What the looks after the start learnt: the devices attached since that
// they left out, which a later look leaves out unasked, and the moments
// they waited for, once each (a bit for each Settling).
struct LaterLooks {
  LeftOut left_out;
  unsigned waited;
};

// For a run that is not done: the device list once more, with the devices
// left out at the start or by an earlier later look kept out unasked, and
// the phone not asked again; a device attached since is asked, and left out
// for good where it lacks the four. The cause where the phone chosen is no
// longer there and ready, or not the one device left; no value where it is.
// Either way every later adb call goes to the phone chosen.
Look cause_if_gone(const AdbAccess& adb, const Computer& computer, const PhoneChoice& choice, LaterLooks& later);

// A phone that slipped off USB during the final reads (a loose cable, a
// phone that re-enumerates) is back a moment later, and listed as still
// connecting for a moment more: where a moment may bring it back, waits,
// once for each kind of moment however many looks there are, and looks at
// the devices again. No value where the phone chosen is back and ready: its
// state is then to be read again, and nothing sent to it again. Otherwise
// the cause, as things stand then.
std::optional<Cause> cause_after_a_slip(const AdbAccess& adb, const Computer& computer, const PhoneChoice& choice,
                                        LaterLooks& later, const Look& look);

// The decisions above, on what adb said; the tests' tables feed them.

// What the way the device list ended says of adb, on the computer's Windows:
// no value where it listed.
std::optional<Reason> list_reason(sys::Outcome outcome, const Computer& computer);

// What the devices left say of the phone the user means.
enum class Attached {
  none,
  several,
  unauthorized,    // one, which has not yet allowed this computer to debug it
  not_booted,      // one, in its recovery rather than its system
  no_permissions,  // one, that adb may not open
  settling,        // one, authorizing, connecting or offline
  other_state,     // one, in another state
  ready,           // one, in the state "device"
};

struct DevicesLeft {
  Attached attached;
  // The one device's serial; empty where there is not one.
  char serial[sys::line_capacity + 1];
};

DevicesLeft summarise(const adb::DeviceList& list);

// Of the devices left after those that are not the phone: no value where one
// phone is there and ready. None left means no phone at all, or, where some
// were left out for lacking the four, none with the apps. A phone adb lists
// with no serial cannot be aimed at while any other device is attached,
// an emulator or one left out.
std::optional<Reason> devices_reason(const DevicesLeft& devices, bool any_left_out, bool others_attached);

}  // namespace phone
