// The queries: adb command lines whose output the program reads and never
// shows. Their error output is dropped too: a failed query already tells.
#pragma once

#include "phone/packages.hpp"

namespace phone {

#ifdef _WIN32
#define QUIET_ERRORS " 2>NUL"
#else
#define QUIET_ERRORS " 2>/dev/null"
#endif

inline constexpr const char* devices_query = "adb devices" QUIET_ERRORS;
inline constexpr const char* enabled_query = "adb shell pm list packages -e" QUIET_ERRORS;
// Every package the phone has, those removed for the user included.
inline constexpr const char* known_query = "adb shell pm list packages -u" QUIET_ERRORS;

// A query that lists a path where it is still there.
struct PathCheck {
  const char* query;
  const char* path;
};

inline constexpr auto folder_query = join(join("adb shell ls -d ", ad_folder.text).text, QUIET_ERRORS);
inline constexpr PathCheck folder_check = {folder_query.text, ad_folder.text};

#undef QUIET_ERRORS

}  // namespace phone
