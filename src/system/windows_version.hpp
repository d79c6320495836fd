// Which Windows the program runs on, where that decides what to tell the
// user: the adb releases of the last years no longer run on Windows 7 and 8.
#pragma once

namespace sys {

// Windows 10 and 11 report 10.0; 7, 8 and 8.1 report 6.1, 6.2 and 6.3.
constexpr bool before_windows_10(unsigned long major) { return major < 10; }

// Whether the program runs on a Windows older than 10, as the system reports
// itself whatever the program's manifest names; false elsewhere.
bool windows_before_10();

}  // namespace sys
