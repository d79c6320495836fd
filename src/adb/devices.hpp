#pragma once

#include <cstddef>
#include <cstdio>

#include "system/lines/lines.hpp"

namespace adb {

// A device's state as adb lists it.
enum class State {
  ready,         // "device": attached and authorised
  unauthorized,  // has not yet allowed this computer to debug it
  not_booted,    // in its recovery: recovery, sideload or rescue
  no_permissions,  // Linux: adb may not open it ("no permissions (...)")
  settling,      // authorizing, connecting or offline: plugged in a moment ago,
                 // or its connection broken
  other,         // bootloader, host, ...
};

struct Device {
  State state;
  // As adb knows it; empty for a device that gives none, which adb lists
  // as "(no serial number)".
  char serial[sys::line_capacity + 1];
};

// Far more devices than a computer has attached, emulators aside; any past
// these are counted, not kept, and no phone is chosen among so many.
inline constexpr std::size_t devices_capacity = 64;

// What `adb devices` lists, in its order. An emulator running on the
// computer (its serial begins with "emulator-", or is a loopback address
// and a port) is no phone, and is left out.
struct DeviceList {
  Device items[devices_capacity];
  std::size_t count;      // may exceed devices_capacity
  std::size_t emulators;  // left out, but attached all the same
};

// Whether adb's name for a device is the one it gives a phone found by
// wireless debugging (mDNS), "adb-<serial>-<random>._adb-tls-connect._tcp",
// of the phone whose USB serial is given: the same phone, listed twice.
bool is_wireless_name_of(const char* serial, const char* usb_serial);

// Reads the listing to its end. A device line is "<serial>\t<state>"; the
// heading and anything else adb says there, daemon start lines say, hold no
// tab.
DeviceList read_devices(std::FILE* in);

}  // namespace adb
