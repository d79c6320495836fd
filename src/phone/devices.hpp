#pragma once

#include <cstdio>

#include "phone/output_lines.hpp"

namespace phone {

// What `adb devices` shows of the phones attached to the computer. An
// emulator running on the computer is no phone, and is left out.
enum class Attached {
  none,
  several,
  unauthorized,  // one, which has not yet allowed this computer to debug it
  other_state,   // one, offline, without permissions, in recovery, ...
  ready,         // one, in the state "device"
};

struct Devices {
  Attached attached;
  // The one phone's serial, as adb knows it; empty where there is not one.
  char serial[line_capacity + 1];
};

// Reads the listing to its end. A device line is "<serial>\t<state>"; the
// heading and anything else adb says there, daemon start lines say, hold no
// tab.
Devices read_devices(std::FILE* in);

}  // namespace phone
