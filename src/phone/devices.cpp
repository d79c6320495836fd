#include "phone/devices.hpp"

#include <cstddef>
#include <cstring>

namespace phone {
namespace {

// How adb names the emulators on this computer: Android Studio's and those
// that come with LDPlayer, BlueStacks and the like.
constexpr char emulator_prefix[] = "emulator-";

bool is_emulator(const char* serial) {
  return std::strncmp(serial, emulator_prefix, sizeof emulator_prefix - 1) == 0;
}

}  // namespace

Devices read_devices(std::FILE* in) {
  Devices devices{Attached::none, {}};
  std::size_t count = 0;
  Line line;
  while (read_line(in, line)) {
    char* const tab = std::strchr(line.text, '\t');
    if (tab == nullptr) continue;
    *tab = '\0';
    if (is_emulator(line.text) || ++count > 1) continue;
    // A cut line's state is not known, and so is none of the two it is
    // compared with.
    const char* const state = line.truncated ? "" : tab + 1;
    devices.attached = std::strcmp(state, "device") == 0         ? Attached::ready
                       : std::strcmp(state, "unauthorized") == 0 ? Attached::unauthorized
                                                                 : Attached::other_state;
    std::memcpy(devices.serial, line.text, static_cast<std::size_t>(tab - line.text) + 1);
  }
  if (count > 1) devices = {Attached::several, {}};
  return devices;
}

}  // namespace phone
