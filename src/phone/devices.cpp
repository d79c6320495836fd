#include "phone/devices.hpp"

#include <cstring>

namespace phone {
namespace {

// How adb names the emulators on this computer: Android Studio's and those
// that come with LDPlayer, BlueStacks and the like.
constexpr char emulator_prefix[] = "emulator-";

bool is_emulator(const char* serial) {
  return std::strncmp(serial, emulator_prefix, sizeof emulator_prefix - 1) == 0;
}

// The states of a phone in its recovery, not its system: a Xiaomi phone in
// its recovery's "connect with assistant" mode shows as sideload. Plugging
// the cable again does not help there.
bool is_recovery(const char* state) {
  return std::strcmp(state, "recovery") == 0 || std::strcmp(state, "sideload") == 0 ||
         std::strcmp(state, "rescue") == 0;
}

}  // namespace

DeviceList read_devices(std::FILE* in) {
  DeviceList list;
  list.count = 0;
  Line line;
  while (read_line(in, line)) {
    char* const tab = std::strchr(line.text, '\t');
    if (tab == nullptr) continue;
    *tab = '\0';
    if (is_emulator(line.text) || list.count++ >= devices_capacity) continue;
    Device& device = list.items[list.count - 1];
    // A cut line's state is not known, and so is none of the two it is
    // compared with.
    const char* const state = line.truncated ? "" : tab + 1;
    device.state = std::strcmp(state, "device") == 0         ? State::ready
                   : std::strcmp(state, "unauthorized") == 0 ? State::unauthorized
                   : is_recovery(state)                      ? State::not_booted
                                                             : State::other;
    std::memcpy(device.serial, line.text, static_cast<std::size_t>(tab - line.text) + 1);
  }
  return list;
}

Devices summarise(const DeviceList& list) {
  Devices devices{Attached::none, {}};
  if (list.count > 1) devices.attached = Attached::several;
  if (list.count != 1) return devices;
  const Device& device = list.items[0];
  devices.attached = device.state == State::ready          ? Attached::ready
                     : device.state == State::unauthorized ? Attached::unauthorized
                     : device.state == State::not_booted   ? Attached::not_booted
                                                           : Attached::other_state;
  std::memcpy(devices.serial, device.serial, std::strlen(device.serial) + 1);
  return devices;
}

}  // namespace phone
