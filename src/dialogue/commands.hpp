// The device command list. Each line goes to the command interpreter exactly
// as written: no serial, quoting or redirection, so adb picks the device.
#pragma once

namespace dialogue {

inline constexpr const char* device_check = "adb devices";

inline constexpr const char* optimisation_commands[] = {
    "adb shell pm disable-user com.miui.systemAdSolution",
    "adb shell pm disable-user com.xiaomi.ab",
    "adb shell pm disable-user com.miui.bugreport",
    "adb shell pm disable-user com.miui.analytics",
    "adb shell rm -f -r /sdcard/Android/data/com.miui.systemAdSolution/files",
};

}  // namespace dialogue
