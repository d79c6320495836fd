#include "adb/settings.hpp"

#include <cstdlib>
#include <cstring>

#include "system/environment.hpp"
#include "system/lines.hpp"
#include "system/whole_number.hpp"

namespace adb {
namespace {

// adb's own default.
constexpr unsigned default_port = 5037;

constexpr char serial_variable[] = "ANDROID_SERIAL";

}  // namespace

unsigned port_from(const char* setting) {
  return sys::whole_number_in(setting, {.low = 1, .high = 65535, .otherwise = default_port});
}

unsigned server_port() { return port_from(std::getenv("ANDROID_ADB_SERVER_PORT")); }

unsigned limit_from(const char* setting) {
  return sys::whole_number_in(setting, {.low = 1, .high = 3600, .otherwise = default_limit_s});
}

unsigned call_limit_s() {
  // Read once, and without a guarded static: that alone would pull the C++
  // runtime's exception support into the exe.
  static unsigned limit = 0;
  if (limit == 0) limit = limit_from(std::getenv("MIUI_ADB_TIMEOUT"));
  return limit;
}

void aim_at(const char* serial) {
  // What the user had set, if anything: what a serial that cannot be named
  // goes back to. A serial is at most a line of adb's output.
  static bool saved = false;
  static char original[sys::line_capacity + 1] = {};
  static bool had_original = false;
  if (!saved) {
    saved = true;
    const char* const value = std::getenv(serial_variable);
    had_original = value != nullptr && std::strlen(value) <= sys::line_capacity;
    if (had_original) std::memcpy(original, value, std::strlen(value) + 1);
  }
  // A device adb lists with no serial cannot be named; adb then picks it
  // itself, as the one there is.
  if (serial[0] == '\0') serial = had_original ? original : "";
  sys::set_variable(serial_variable, serial);
}

}  // namespace adb
