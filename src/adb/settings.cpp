#include "adb/settings.hpp"

#include <cstdlib>

#include "system/environment.hpp"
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
  // A device adb lists with no serial cannot be named: with the variable
  // unset, adb sends the call to the one device there is. The user's own
  // value may name another device, and is never put back.
  sys::set_variable(serial_variable, serial);
}

}  // namespace adb
