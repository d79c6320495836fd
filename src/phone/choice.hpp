// Which device is the phone, what became of it, and why a run is not done:
// the phone's policy, in the phone's terms.
#pragma once

#include <cstddef>
#include <optional>

#include "phone/calls.hpp"
#include "phone/cause.hpp"
#include "phone/devices.hpp"
#include "phone/listing.hpp"
#include "phone/packages.hpp"
#include "phone/queries.hpp"

namespace phone {

// Runs one quiet pm listing on the device the program is aimed at; true only
// when the query exited with status 0.
bool ask(const char* query_line, Listing& listing);

// Whether a quiet query lists the path on a line of its own: a file a
// command should have removed is still there. A legacy shell exits 0 for a
// refused removal, so its status alone cannot tell.
bool still_listed(const PathCheck& check);

// What the start of a run learnt of the devices, for the cause of a run that
// is not done: those left out as not the phone, and the phone.
struct Known {
  char left_out[devices_capacity][line_capacity + 1];
  std::size_t left_out_count;
  char phone[line_capacity + 1];
};

// Asks adb, quietly, which devices it sees, and each device that is ready
// whether it has any of the four apps: one that lists packages and none of
// them is not the phone, wherever it is attached. No value where exactly one
// phone is left and ready: every later adb call is then aimed at it.
// Otherwise why there is none to act on.
std::optional<Reason> choose_phone(Known& known);

// How the programs want the four to end up.
enum class Wanted {
  not_enabled,  // disabled, removed for the user, or not on the phone
  enabled,      // each that the phone has, installed for the user and enabled
};

// The phone's own word on the result: a command's exit status can claim a
// change the phone never made, or report as a failure one it had no need of.
struct PhoneState {
  bool read;                 // every query ran and the phone listed packages
  PackageSet not_as_wanted;  // as the last listings show them
};

PhoneState read_phone(Wanted wanted);

// The verdict on a run that went on: no value where the work is done,
// otherwise its cause. A judged command is the optimiser's folder removal.
std::optional<Cause> judge(const Known& known, const PhoneState& state,
                           bool judged_command_failed);

// The decisions above, on what adb said; the tests' tables feed them.

// What the way the device list ended says of adb: no value where it listed.
std::optional<Reason> list_reason(Outcome outcome);

// Of the devices left after those that are not the phone: no value where one
// phone is there and ready. None left means no phone at all, or, where some
// were left out for lacking the four, none with the apps.
std::optional<Reason> devices_reason(Attached attached, bool any_left_out);

// Where the phone is still there and ready, the cause lies on it.
Cause cause_on_phone(PackageSet not_as_wanted, bool judged_command_failed);

}  // namespace phone
