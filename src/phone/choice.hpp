// Which device is the phone, and why a run is not done.
#pragma once

#include "phone/devices.hpp"
#include "phone/packages.hpp"

namespace phone {

// Asks adb, quietly, which devices it sees. Null where exactly one phone is
// there and ready, its serial then in devices; otherwise the reason there is
// none to act on, as a text that says what to do about it.
const char* choose_phone(Devices& devices);

// Why a run is not done: a text that says what to do about it, and the
// packages it names, if any.
struct Cause {
  const char* reason;
  PackageSet packages;
};

// Where the phone is still there and ready, the cause lies on it: the
// packages not as the program wants them, or a judged command that failed
// (the optimiser's folder removal).
Cause find_cause(PackageSet not_as_wanted, bool judged_command_failed);

}  // namespace phone
