#pragma once

#include "phone/adb_access.hpp"

namespace dialogue {

// The phone's policy on adb's real calls.
extern const phone::AdbAccess real_adb;

}  // namespace dialogue
