// The device command lists. Each line goes to the command interpreter exactly
// as written, with no serial, so adb picks the device; only the state
// queries, which the user never sees, carry a redirection.
#pragma once

#include <cstddef>

namespace dialogue {

struct Command {
  const char* line;
  // Whether the command's own exit status counts in the verdict. pm's does
  // not: a package the ROM lacks fails there yet leaves nothing to do, and a
  // legacy shell exits 0 for a refusal, so the phone's listing judges those.
  bool judged;
};

struct Commands {
  const Command* items;
  std::size_t size;
};

template <std::size_t N>
constexpr Commands commands_of(const Command (&items)[N]) {
  return {items, N};
}

inline constexpr const char* device_check = "adb devices";

// The system packages the programs act on, as pm lists them.
inline constexpr const char* packages[] = {
    "com.miui.systemAdSolution",
    "com.xiaomi.ab",
    "com.miui.bugreport",
    "com.miui.analytics",
};

inline constexpr Command optimisation[] = {
    {"adb shell pm disable-user com.miui.systemAdSolution", false},
    {"adb shell pm disable-user com.xiaomi.ab", false},
    {"adb shell pm disable-user com.miui.bugreport", false},
    {"adb shell pm disable-user com.miui.analytics", false},
    {"adb shell rm -f -r /sdcard/Android/data/com.miui.systemAdSolution/files", true},
};

inline constexpr Command restoration[] = {
    {"adb shell pm enable com.miui.systemAdSolution", false},
    {"adb shell pm enable com.xiaomi.ab", false},
    {"adb shell pm enable com.miui.bugreport", false},
    {"adb shell pm enable com.miui.analytics", false},
};

// The state queries are read by the program, never shown: their error
// output is dropped too, since a failed query already fails the verdict.
#ifdef _WIN32
#define QUIET_ERRORS " 2>NUL"
#else
#define QUIET_ERRORS " 2>/dev/null"
#endif

inline constexpr const char* enabled_query = "adb shell pm list packages -e" QUIET_ERRORS;
inline constexpr const char* disabled_query = "adb shell pm list packages -d" QUIET_ERRORS;

#undef QUIET_ERRORS

}  // namespace dialogue
