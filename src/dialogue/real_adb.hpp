#pragma once

#include "phone/adb_port.hpp"

namespace dialogue {

// The phone's policy on adb's real calls.
extern const phone::AdbPort real_adb;

}  // namespace dialogue
