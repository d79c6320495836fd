#include "phone/usb_look.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "adb/usb.hpp"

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

// The states, in the order that decides between interfaces that disagree,
// of one device or of several: a device showing the debugging interface is
// no phone with debugging off, whatever else it shows.
enum class UsbState { fastboot, no_driver, claimed, debugging_off, none };

UsbState state_of(const sys::UsbInterface& seen) {
  if (is(seen, adb::fastboot)) return UsbState::fastboot;
  if (is(seen, adb::debugging)) return seen.driver_works ? UsbState::claimed : UsbState::no_driver;
  return seen.vendor == xiaomi && is_phone_interface(seen) ? UsbState::debugging_off : UsbState::none;
}

// Serials as Windows and adb may each spell them.
bool same_serial(const char* a, const char* b) {
  for (; *a != '\0' && std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b));
       ++a, ++b) {
  }
  return *a == '\0' && *b == '\0';
}

// The look so far: the first state any interface is in.
struct UsbLook {
  const Listed* listed;
  UsbState first;
};

void judge_interface(void* context, const sys::UsbInterface& seen) {
  UsbLook& look = *static_cast<UsbLook*>(context);
  // A device adb lists, in whatever state, is not why it lists no phone.
  if (seen.serial[0] != '\0') {
    for (std::size_t i = 0; i < look.listed->count; ++i) {
      if (same_serial(look.listed->items[i].serial, seen.serial)) return;
    }
  }
  look.first = std::min(look.first, state_of(seen));
}

}  // namespace

std::optional<Reason> usb_reason(bool (*read_usb)(const sys::UsbVisitor& visitor), const Listed& listed) {
  UsbLook look{&listed, UsbState::none};
  // A list that cannot be read says nothing more.
  if (!read_usb({judge_interface, &look})) return std::nullopt;
  switch (look.first) {
    case UsbState::fastboot:
      return Reason::fastboot;
    case UsbState::no_driver:
      return Reason::no_driver;
    case UsbState::claimed:
      return Reason::interface_claimed;
    case UsbState::debugging_off:
      return Reason::debugging_off;
    case UsbState::none:
      break;
  }
  return std::nullopt;
}

}  // namespace phone
