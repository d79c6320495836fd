// adb as a table tells the phone's policy: the devices it lists, each
// device's answer to the query of all its packages, the phone's answers to
// the state's queries, and what the computer sees on USB. The policy's calls
// are noted. The unit tests of the phone's policy share it.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "phone/adb_access.hpp"
#include "phone/words.hpp"

namespace tables {

using sys::End;
using sys::Outcome;

// What the computer sees on USB, as plain records.
namespace usb {

// An interface by its class, subclass and protocol, and whether its driver
// works (Windows).
struct UsbKind {
  unsigned char class_code;
  unsigned char subclass;
  unsigned char protocol;
  bool driver_works;
};

inline constexpr UsbKind debugging{0xFF, 0x42, 0x01, true};
inline constexpr UsbKind debugging_without_driver{0xFF, 0x42, 0x01, false};
inline constexpr UsbKind fastboot{0xFF, 0x42, 0x03, true};
inline constexpr UsbKind mtp{0xFF, 0xFF, 0x00, true};
inline constexpr UsbKind ptp{0x06, 0x01, 0x01, true};
inline constexpr UsbKind rndis{0xE0, 0x01, 0x03, true};
inline constexpr UsbKind rndis_misc{0xEF, 0x04, 0x01, true};
inline constexpr UsbKind storage{0x08, 0x06, 0x50, true};
inline constexpr UsbKind hub{0x09, 0x00, 0x00, true};
inline constexpr UsbKind keyboard{0x03, 0x01, 0x01, true};
inline constexpr UsbKind mouse{0x03, 0x01, 0x02, true};

inline constexpr unsigned xiaomi = 0x2717;
inline constexpr unsigned google = 0x18D1;
inline constexpr unsigned samsung = 0x04E8;

struct SeenDevice {
  unsigned vendor;
  unsigned product;
  std::vector<UsbKind> interfaces;
  std::string serial{};  // empty: the device shows none
};

inline const SeenDevice root_hub{0x1D6B, 0x0002, {hub}};
inline const SeenDevice a_keyboard{0x046D, 0xC31C, {keyboard}};
inline const SeenDevice xiaomi_mouse{xiaomi, 0x5001, {mouse}};

// The devices the reader below tells, and whether it can read them.
extern const std::vector<SeenDevice>* attached;
extern bool readable;

bool read(const sys::UsbVisitor& visitor);

}  // namespace usb

// What adb says, as a table: the devices it lists, each device's answer to
// the query of all its packages, and the phone's answers to the state's
// queries. The policy's calls are noted.
struct AdbTable {
  std::vector<std::pair<std::string, adb::State>> devices{};
  std::size_t emulators = 0;
  Outcome list_outcome{End::exited, 0};
  // Serials whose -u query fails, or lists nothing; all others list Android's
  // packages, and those in with_apps the four as well.
  std::set<std::string> failing{};
  std::set<std::string> empty{};
  std::set<std::string> with_apps{};
  // What the phone lists as enabled, and whether that query fails.
  unsigned enabled_named = 0;
  bool enabled_fails = false;
  sys::Listener holder{false, nullptr};
  bool own_adb = false;  // the holder is the adb the programs run
  bool reserved = false;
  std::vector<usb::SeenDevice> usb{};  // what the computer sees on USB
  bool usb_read = true;
  // Devices adb lists from its second list on: a phone plugged in a moment
  // before the first; and, where given, from its third on.
  std::vector<std::pair<std::string, adb::State>> later{};
  std::vector<std::pair<std::string, adb::State>> third{};

  // What the phone says of a removal's path.
  adb::Presence path = adb::Presence::absent;

  // Windows older than 10, and what the adb says of its release there.
  bool windows_before_10 = false;
  adb::Version version{true, 37, 0, 0};
  Outcome version_outcome{End::exited, 0};

  std::string aimed{};
  std::vector<std::string> asked{};  // each -u query, by the serial aimed at
  int lists = 0;
  int waits = 0;  // for adb to list a new device
  int version_asks = 0;
};

// The table the port below answers from.
extern AdbTable* current;

extern const phone::AdbAccess table_adb;

// The computer beside the table's adb.
inline phone::Computer table_computer() { return {current->windows_before_10}; }

// Devices adb reaches over the network, none with the four, and their
// serials.
inline std::vector<std::pair<std::string, adb::State>> others(int first, int count) {
  std::vector<std::pair<std::string, adb::State>> devices;
  for (int i = first; i < first + count; ++i) {
    devices.emplace_back("192.168.31." + std::to_string(100 + i) + ":5555", adb::State::ready);
  }
  return devices;
}

inline std::vector<std::string> serials(const std::vector<std::pair<std::string, adb::State>>& devices) {
  std::vector<std::string> all;
  for (const auto& device : devices) all.push_back(device.first);
  return all;
}

inline const std::string phone_serial = "8a7c1d2e";
inline const std::pair<std::string, adb::State> the_phone{phone_serial, adb::State::ready};

// Devices beside the phone, ready: another maker's tablet, another Xiaomi
// phone, and the phone itself again, as wireless debugging's mDNS names it.
inline const std::pair<std::string, adb::State> a_tablet{"R52N70ABC", adb::State::ready};
inline const std::pair<std::string, adb::State> another_phone{"5b3f9e01", adb::State::ready};
inline const std::pair<std::string, adb::State> the_phone_by_wireless{
    "adb-" + phone_serial + "-Zq3xRt._adb-tls-connect._tcp", adb::State::ready};

inline std::vector<std::pair<std::string, adb::State>> with(std::vector<std::pair<std::string, adb::State>> devices,
                                                    std::size_t at,
                                                    const std::pair<std::string, adb::State>& device) {
  devices.insert(devices.begin() + static_cast<std::ptrdiff_t>(at), device);
  return devices;
}

}  // namespace tables
