// Why adb lists no phone, from what the computer sees on USB.
#include <algorithm>
#include <iterator>

#include "adb/usb.hpp"
#include "phone/choice.hpp"

namespace phone {
namespace {

// Xiaomi's USB vendor, for its phones, Redmi's and POCO's.
constexpr unsigned xiaomi = 0x2717;

bool is(const sys::UsbInterface& interface_seen, const adb::InterfaceKind& kind) {
  return interface_seen.class_code == kind.class_code && interface_seen.subclass == kind.subclass &&
         interface_seen.protocol == kind.protocol;
}

// What a phone shows without debugging: file transfer (MTP, vendor
// specific on Android), photo transfer (PTP), tethering (RNDIS), mass
// storage. A Xiaomi mouse or keyboard shows none of them.
bool is_phone_interface(const sys::UsbInterface& seen) {
  constexpr adb::InterfaceKind kinds[] = {{0xFF, 0xFF, 0x00}, {0x06, 0x01, 0x01}, {0xE0, 0x01, 0x03},
                                          {0xEF, 0x04, 0x01}, adb::debugging,     adb::fastboot};
  return seen.class_code == 0x08 || std::any_of(std::begin(kinds), std::end(kinds),
                                                [&seen](const adb::InterfaceKind& kind) { return is(seen, kind); });
}

// The states, in the order that decides between devices that disagree.
enum class State { fastboot, no_driver, held, debugging_off, none };

State state_of(const sys::UsbDevice& device) {
  bool debugging = false;
  bool driver_works = true;
  bool phone = false;
  for (std::size_t i = 0; i < device.interface_count; ++i) {
    const sys::UsbInterface& seen = device.interfaces[i];
    if (is(seen, adb::fastboot)) return State::fastboot;
    if (is(seen, adb::debugging)) {
      debugging = true;
      driver_works = driver_works && seen.driver_works;
    }
    phone = phone || is_phone_interface(seen);
  }
  if (debugging) return driver_works ? State::held : State::no_driver;
  return device.vendor == xiaomi && phone ? State::debugging_off : State::none;
}

}  // namespace

std::optional<Reason> usb_reason(const sys::UsbDevices& devices) {
  State first = State::none;
  for (std::size_t i = 0; i < devices.count && i < sys::usb_devices_capacity; ++i) {
    const State state = state_of(devices.items[i]);
    if (state < first) first = state;
  }
  switch (first) {
    case State::fastboot:
      return Reason::fastboot;
    case State::no_driver:
      return Reason::no_driver;
    case State::held:
      return Reason::held;
    case State::debugging_off:
      return Reason::debugging_off;
    case State::none:
      break;
  }
  return std::nullopt;
}

}  // namespace phone
