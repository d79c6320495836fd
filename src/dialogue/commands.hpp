// The device command lists. Each line goes to the command interpreter exactly
// as written, with no serial and no redirection: adb sends it to the phone
// the program has aimed it at.
#pragma once

#include <cstddef>

#include "phone/packages.hpp"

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

inline constexpr Command optimisation[] = {
    {"adb shell pm disable-user com.miui.systemAdSolution", false},
    {"adb shell pm disable-user com.xiaomi.ab", false},
    {"adb shell pm disable-user com.miui.bugreport", false},
    {"adb shell pm disable-user com.miui.analytics", false},
    {"adb shell rm -f -r /sdcard/Android/data/com.miui.systemAdSolution/files", true},
};

// For a package the phone will not freeze: removed for the phone's user
// only, its data kept, so that pm install-existing can bring it back. In the
// order of packages.
inline constexpr const char* removals[] = {
    "adb shell pm uninstall -k --user 0 com.miui.systemAdSolution",
    "adb shell pm uninstall -k --user 0 com.xiaomi.ab",
    "adb shell pm uninstall -k --user 0 com.miui.bugreport",
    "adb shell pm uninstall -k --user 0 com.miui.analytics",
};
static_assert(sizeof removals / sizeof removals[0] == phone::package_count);

// Each package back for the user first, then enabled: enabling fails on a
// package that is not installed for the user.
inline constexpr Command restoration[] = {
    {"adb shell pm install-existing com.miui.systemAdSolution", false},
    {"adb shell pm enable com.miui.systemAdSolution", false},
    {"adb shell pm install-existing com.xiaomi.ab", false},
    {"adb shell pm enable com.xiaomi.ab", false},
    {"adb shell pm install-existing com.miui.bugreport", false},
    {"adb shell pm enable com.miui.bugreport", false},
    {"adb shell pm install-existing com.miui.analytics", false},
    {"adb shell pm enable com.miui.analytics", false},
};

}  // namespace dialogue
