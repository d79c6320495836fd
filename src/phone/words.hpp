// The words every file of the phone's room speaks: why a run is not done,
// or did not start, and what the policy was given to judge. The screen's
// side says each reason in words of its own.
#pragma once

#include <cstddef>

#include "adb/devices.hpp"
#include "system/path_char.hpp"

namespace phone {

// Some of the four packages: bit i stands for packages[i] (packages.hpp).
using PackageSet = unsigned;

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
  cannot_start,    // the computer could not start a call: no process, file
                   // or memory to spare
  no_shell,        // the command interpreter cannot run (Linux: /bin/sh)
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

// The computer beside adb, where it decides a cause: which adb releases run
// on its Windows.
struct Computer {
  bool windows_before_10;  // false off Windows
};

}  // namespace phone
