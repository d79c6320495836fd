#pragma once

#include "phone/adb_access.hpp"
#include "phone/words.hpp"

namespace dialogue {

// The phone's policy on adb's real calls.
extern const phone::AdbAccess real_adb;

// The computer the programs run on, as the policy asks of it.
phone::Computer this_computer();

}  // namespace dialogue
