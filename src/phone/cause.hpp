// Why a run is not done, or did not start: the policy that names the cause
// of a reason, from what adb, its port and USB say.
#pragma once

#include "phone/adb_access.hpp"
#include "phone/words.hpp"

namespace phone {

// The cause for a reason, with the program on adb's port looked up where
// adb is at fault, and, where no device adb lists is the phone (none, or
// none with the four), what the computer sees on USB beside the devices
// adb listed. On Windows 7 and 8, an adb that crashed, or whose server
// could not start with nothing in its way, is asked which release it is.
Cause cause_of(const AdbAccess& adb, const Computer& computer, Reason reason,
               const Listed& listed = {nullptr, 0});

}  // namespace phone
