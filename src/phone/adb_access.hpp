// The phone's policy's way to adb, a struct of functions: the programs fill
// it with adb's real calls, the tests with tables. "Port" elsewhere is adb's
// TCP port alone.
#pragma once

#include "adb/devices.hpp"
#include "adb/listing.hpp"
#include "adb/queries.hpp"
#include "adb/version.hpp"
#include "system/calls/calls.hpp"
#include "system/port/port.hpp"
#include "system/usb/usb.hpp"

namespace phone {

struct AdbAccess {
  // The device list: what it listed, and how its call ended.
  sys::Outcome (*list_devices)(adb::DeviceList& list);
  // A quiet pm listing (adb/queries.hpp) of the device adb is aimed at, read
  // for the four packages: how its call ended.
  sys::Outcome (*list_packages)(const char* query_line, adb::Listing& listing);
  // What a quiet query of a path says of it, once the query ran to its end.
  adb::Presence (*check_path)(const adb::PathCheck& check);
  // Aims every later call at the device with this serial.
  void (*aim_at)(const char* serial);
  // Whether a call ran past its limit: adb answers nothing more.
  bool (*was_ended)();
  // The program on adb's server port.
  sys::Listener (*port_holder)();
  // Whether that program is the adb the programs run: its own server.
  bool (*is_own_adb)(const sys::PathChar* path);
  // Whether the system keeps adb's server port from every program.
  bool (*port_reserved)();
  // The USB devices the computer sees, told to the visitor interface by
  // interface; false where it cannot tell.
  bool (*usb_devices)(const sys::UsbVisitor& visitor);
  // Waits as long as adb may take to catch up with what USB shows
  // (catch_up_ms in adb/usb.hpp).
  void (*wait_for_adb)();
  // Which release the adb the programs run is, and how that call ended.
  sys::Outcome (*adb_version)(adb::Version& version);
};

}  // namespace phone
