#pragma once

#include <cstdio>

namespace dialogue {

// What `adb devices` shows of the devices attached to the computer.
enum class Attached {
  none,
  several,
  unauthorized,  // one, which has not yet allowed this computer to debug it
  other_state,   // one, offline, without permissions, in recovery, ...
  ready,         // one, in the state "device"
};

// Reads the listing to its end. A device line is "<serial>\t<state>"; the
// heading and anything else adb says there, daemon start lines say, hold no
// tab.
Attached read_devices(std::FILE* in);

}  // namespace dialogue
