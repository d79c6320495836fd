// How adb and an Android phone show on USB.
#pragma once

#include "system/usb/usb.hpp"

namespace adb {

// An interface by its class, subclass and protocol.
struct InterfaceKind {
  unsigned char class_code;
  unsigned char subclass;
  unsigned char protocol;
};

// adb's own interface: a phone with USB debugging on shows it.
inline constexpr InterfaceKind debugging{0xFF, 0x42, 0x01};
// The bootloader's Fastboot, on any maker's phone.
inline constexpr InterfaceKind fastboot{0xFF, 0x42, 0x03};

// How long adb may take to catch up with what USB shows, for a phone plugged
// in a moment ago or back from a slip: on USB and not listed yet, or listed
// as still connecting (authorizing, offline). adb looks for new USB devices
// about once a second, and lists a new one as connecting for about as long;
// twice that is time enough for either.
inline constexpr unsigned catch_up_ms = 2000;

// The device interface class of adb's Windows driver: adb finds a phone
// through it alone.
inline constexpr sys::InterfaceClass driver_class{
    0xF72FE0D4, 0xCBCB, 0x407D, {0x88, 0x14, 0x9E, 0xD6, 0x73, 0xD0, 0xDD, 0x6B}};

}  // namespace adb
