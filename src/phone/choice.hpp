// Which device is the phone, and why a run is not done.
#pragma once

#include "phone/devices.hpp"
#include "phone/listing.hpp"
#include "phone/packages.hpp"
#include "phone/port.hpp"

namespace phone {

// Runs one quiet pm listing on the device the program is aimed at; true only
// when the query exited with status 0.
bool ask(const char* query_line, Listing& listing);

// What the start of a run learnt of the devices, for the cause of a run that
// is not done: those left out as not the phone, and the phone.
struct Known {
  char left_out[devices_capacity][line_capacity + 1];
  std::size_t left_out_count;
  char phone[line_capacity + 1];
};

// Asks adb, quietly, which devices it sees, and each device that is ready
// whether it has any of the four apps: one that lists packages and none of
// them is not the phone, wherever it is attached. Null where exactly one
// phone is left and ready: every later adb call is then aimed at it.
// Otherwise the reason there is none to act on, as a text that says what to
// do about it.
const char* choose_phone(Known& known);

// Why a run is not done: a text that says what to do about it, the
// packages it names, if any, and the program on adb's port where adb could
// not start its server or did not answer, if one is found.
struct Cause {
  const char* reason;
  PackageSet packages;
  const PathChar* port_holder;
};

// The cause for a reason that names no packages.
Cause cause_of(const char* reason);

// Where the phone is still there and ready, the cause lies on it: the
// packages not as the program wants them, or a judged command that failed
// (the optimiser's folder removal). The devices left out at the start stay
// left out unasked.
Cause find_cause(const Known& known, PackageSet not_as_wanted, bool judged_command_failed);

}  // namespace phone
