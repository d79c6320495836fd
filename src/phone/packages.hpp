// The system packages both programs act on, one row each, in the order the
// programs treat and name them. A package's name is written here once; every
// command line about it is made from it at compile time.
#pragma once

#include <cstddef>

#include "adb/queries.hpp"
#include "phone/words.hpp"

namespace phone {

using adb::join;

// What the programs run for one package.
struct Package {
  const char* name;  // as pm lists it
  const char* disable;
  // Removed for the phone's user only, its data kept, so that pm
  // install-existing can bring it back.
  const char* remove;
  const char* install;
  const char* enable;
};

template <const auto& Name>
struct Lines {
  static constexpr auto disable = join("adb shell pm disable-user ", Name);
  static constexpr auto remove = join("adb shell pm uninstall -k --user 0 ", Name);
  // Without a user, install-existing serves the user in the foreground
  // (Android 10 on), a second space or a work profile as the case may be:
  // the main user is the one the optimiser changed.
  static constexpr auto install = join("adb shell pm install-existing --user 0 ", Name);
  static constexpr auto enable = join("adb shell pm enable --user 0 ", Name);
};

template <const auto& Name>
constexpr Package row() {
  using L = Lines<Name>;
  return {Name, L::disable.text, L::remove.text, L::install.text, L::enable.text};
}

inline constexpr char ad_solution[] = "com.miui.systemAdSolution";
inline constexpr char ab_testing[] = "com.xiaomi.ab";
inline constexpr char bug_report[] = "com.miui.bugreport";
inline constexpr char analytics[] = "com.miui.analytics";

inline constexpr Package packages[] = {
    row<ad_solution>(),
    row<ab_testing>(),
    row<bug_report>(),
    row<analytics>(),
};
inline constexpr std::size_t package_count = sizeof packages / sizeof packages[0];

// Their names alone, as a listing is searched for them.
inline constexpr const char* package_names[] = {ad_solution, ab_testing, bug_report, analytics};
static_assert(sizeof package_names / sizeof package_names[0] == package_count);

// A command that removes a path from the phone, judged by the phone's own
// word: a quiet query that must no longer list the path. A legacy shell
// exits 0 for a refused removal, and adb may fail one that left nothing.
struct Removal {
  const char* command;
  adb::PathCheck check;
};

// The ad app's cache folder on the shared storage, which the optimiser
// deletes, and the quiet query that lists it where it is still there.
inline constexpr auto ad_folder = join(join("/sdcard/Android/data/", ad_solution).text, "/files");
inline constexpr auto folder_removal_line = join("adb shell rm -f -r ", ad_folder.text);
inline constexpr auto folder_query = join(join("adb shell ls -d ", ad_folder.text).text, adb::errors_too);
inline constexpr Removal folder_removal = {folder_removal_line.text, {folder_query.text, ad_folder.text}};

}  // namespace phone
