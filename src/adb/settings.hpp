// adb's settings from the environment, and the one the program adds: which
// port adb's server uses, which device adb talks to, and how long a call may
// take.
#pragma once

namespace adb {

// The port adb's server uses: ANDROID_ADB_SERVER_PORT where it holds a
// number from 1 to 65535, else 5037.
unsigned port_from(const char* setting);
unsigned server_port();

// The limit on each call, in seconds: MIUI_ADB_TIMEOUT where it holds a whole
// number from 1 to 3600, else 30.
inline constexpr unsigned default_limit_s = 30;
unsigned limit_from(const char* setting);
unsigned call_limit_s();

// Every adb call from now on goes to the device with this serial, whatever
// else is attached: it is put in the program's environment as adb's own
// ANDROID_SERIAL, so no command line ever carries it. An empty serial cannot
// be named: the variable is then unset.
void aim_at(const char* serial);

}  // namespace adb
