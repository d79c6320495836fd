// Why a run is not done, or did not start: the phone's side says it in
// these types, and the screen's side says it in words.
#pragma once

#include <cstddef>
#include <optional>

#include "adb/devices.hpp"
#include "phone/adb_access.hpp"
#include "phone/packages.hpp"
#include "system/calls/calls.hpp"
#include "system/port/port.hpp"

namespace phone {

enum class Reason {
  no_adb,        // the command interpreter finds no adb
  adb_broken,    // adb.exe cannot be loaded: its DLLs are missing
  adb_server,    // adb cannot reach or start its server
  port_reserved,  // Windows keeps adb's port from every program
  adb_silent,    // a call ran past its time limit
  no_device,     // no phone attached, nor any sign of one on USB
  several,       // more than one device that may be the phone
  unauthorized,  // the phone has not yet allowed this computer
  not_booted,    // the phone is in its recovery, not its system
  offline,       // the phone is attached in another state
  no_apps,       // devices attached, none with any of the four apps
  refused,       // the phone would not change some of the four
  folder,        // the optimiser's folder removal failed
  debugging_off,   // a Xiaomi phone on USB with no debugging interface
  fastboot,        // a phone in its bootloader's Fastboot
  no_driver,       // Windows: the debugging interface has no driver adb can use
  interface_claimed,  // the debugging interface works, and adb still lists
                      // nothing: another program has claimed it
  no_permissions,  // Linux: adb may not open the phone
  unread,          // a quiet read of the phone's state did not come back
  adb_crashed,     // adb itself crashed
  adb_too_new,     // Windows 7 and 8: this adb no longer runs there
  unknown,       // none of the above: the phone's own errors tell
};

struct Cause {
  Reason reason;
  // The packages the phone would not change, with Reason::refused.
  PackageSet packages = 0;
  // The program on adb's port, with adb_server or adb_silent, where found.
  const sys::PathChar* port_holder = nullptr;
};

// The devices adb listed, those left out as not the phone included.
struct Listed {
  const adb::Device* items;
  std::size_t count;
};

// The cause for a reason, with the program on adb's port looked up where
// adb is at fault, and, where no device adb lists is the phone (none, or
// none with the four), what the computer sees on USB beside the devices
// adb listed. On Windows 7 and 8, an adb that crashed, or whose server
// could not start with nothing in its way, is asked which release it is.
Cause cause_of(const AdbAccess& adb, Reason reason, const Listed& listed = {nullptr, 0});

// What the way the device list ended says of adb: no value where it listed.
std::optional<Reason> list_reason(sys::Outcome outcome);

}  // namespace phone
