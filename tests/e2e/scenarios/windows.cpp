// Windows as users have it: the exe started from another folder, or from a
// folder whose name holds a semicolon or Chinese, beside another adb.exe, an
// adb.exe that cannot load, and COMSPEC as users leave it.
#include "e2e/scenario.hpp"

namespace e2e {

std::vector<Scenario> windows_scenarios() {
  return {
      // A shortcut or a terminal may start the exe anywhere: the adb beside it
      // is found all the same.
      done("finds_adb_beside_it_from_another_folder", {O, phone(), true}),
      // Wherever it is started from, only the adb beside the program runs,
      // and a folder's name cannot split the way to it.
      done("finds_adb_beside_it_from_a_folder_with_another_adb", with_decoy_adb({O, phone(), true})),
      done("optimises_in_a_folder_whose_name_holds_a_semicolon", in_folder({O, phone()}, "tools;backup")),
      // Under a locale whose code page lacks the name's characters; Wine
      // needs a UTF-8 locale of its host to start an exe there at all.
      done("optimises_in_a_folder_with_a_chinese_name",
           with_env(in_folder({O, phone()}, "手机工具"), "LANG=C.UTF-8")),
      done("restore_finds_adb_beside_it_from_another_folder", {R, optimised_phone(), true}),
      // adb.exe copied without its DLLs: Windows cannot load it, and shows no
      // box for it; the program names the cause.
      windows_only(not_started("stops_when_adb_exe_cannot_load", with_broken_adb({O, phone()}),
                               {reason_adb_broken, {}})),
      // On Windows 7 and 8 an adb whose entry point the loader cannot find is
      // one built for later Windows: the box names the release that runs
      // there, without asking this one. A DLL missing stays the DLL's cause
      // there, and on Windows 10 a missing entry point is a DLL of another
      // release beside it.
      windows_only(not_started("stops_when_adb_lacks_an_entry_point_on_windows_7",
                               on_windows({O, entry_point_missing + phone()}, "win7"), {reason_adb_too_new, {}})),
      windows_only(not_started("restore_stops_when_adb_lacks_an_entry_point_on_windows_7",
                               on_windows({R, entry_point_missing + optimised_phone()}, "win7"),
                               {reason_adb_too_new, {}})),
      windows_only(not_started("stops_when_adb_exe_cannot_load_on_windows_7",
                               on_windows(with_broken_adb({O, phone()}), "win7"), {reason_adb_broken, {}})),
      windows_only(not_started("stops_when_adb_lacks_an_entry_point_on_windows_10",
                               {O, entry_point_missing + phone()}, {reason_adb_broken, {}})),
      // A COMSPEC that names no cmd.exe that starts, or one left unexpanded:
      // the system's own cmd.exe runs the calls.
      windows_only(done("optimises_when_comspec_names_nothing",
                        with_env({O, phone()}, "COMSPEC=C:\\nowhere\\cmd.exe"))),
      // A shell that hands adb's status on as Windows' cmd.exe does: 259,
      // STILL_ACTIVE's value, is a status like any other.
      windows_only(done("optimises_when_a_freeze_exits_with_259",
                        with_env({O, status_after(3, 259) + phone()}, "COMSPEC=adb.exe"))),
      windows_only(done("optimises_when_comspec_is_unexpanded",
                        with_env({O, phone()}, "COMSPEC=%SystemRoot%\\system32\\cmd.exe"))),
      // Windows 7 and 8 with the adb users download: the newest releases
      // crash as they start there, 34.0.5's server dies as it starts. The
      // box names the release that runs, asked of adb on that path alone,
      // and the run ends at once, never at a limit.
      windows_only(not_started("stops_when_adb_crashes_on_windows_7", on_windows({O, crashes + phone()}, "win7"),
                               {reason_adb_too_new, {}}, {.calls = {"devices", "devices", "version"}})),
      windows_only(not_started("restore_stops_when_adb_crashes_on_windows_7",
                               on_windows({R, crashes + optimised_phone()}, "win7"), {reason_adb_too_new, {}},
                               {.calls = {"devices", "devices", "version"}})),
      windows_only(not_started("stops_when_adbs_server_dies_on_windows_7",
                               on_windows({O, server_dies + phone()}, "win7"), {reason_adb_too_new, {}},
                               {.errors = server_died_error, .calls = {"devices", "devices", "version"}})),
      windows_only(not_started("restore_stops_when_adbs_server_dies_on_windows_7",
                               on_windows({R, server_dies + optimised_phone()}, "win7"), {reason_adb_too_new, {}},
                               {.errors = server_died_error, .calls = {"devices", "devices", "version"}})),
      // An adb that is the release that runs there already: the box stays as
      // it was, never sending the user for what they have.
      windows_only(not_started("stops_when_the_server_of_adb_34_0_3_dies_on_windows_7",
                               on_windows({O, server_dies + adb_release("34.0.3-10161052") + phone()}, "win7"),
                               {reason_adb_server, {}},
                               {.errors = server_died_error, .calls = {"devices", "devices", "version"}})),
      // An adb that works there is never asked which release it is.
      windows_only(done("optimises_on_windows_7", on_windows({O, phone()}, "win7"))),
      // On Windows 10 a crash is the crash's own cause, never the port's.
      windows_only(not_started("stops_when_adb_crashes_on_windows_10", {O, crashes + phone()},
                               {reason_adb_crashed, {}}, {.calls = {"devices", "devices"}})),
  };
}

}  // namespace e2e
