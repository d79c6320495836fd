// adb failing itself: not there, its server unable to start, odd exit
// statuses, and calls it fails before the phone has them.
#include "e2e/scenario.hpp"

namespace e2e {

std::vector<Scenario> adb_failure_scenarios() {
  return {
      not_started("stops_without_adb", {O, ""}, {reason_no_adb, {}}),
      // Every exit status is adb's own: one that no Windows program means as
      // a time limit is a failure like any other.
      done("optimises_when_a_freeze_exits_with_an_odd_status", {O, status_after(3, odd_status) + phone()}),
      not_started("stops_when_the_device_list_exits_with_an_odd_status",
                  {O, status_after(1, odd_status) + phone()}, {reason_adb_server, {}}),
      // The shell's own "cannot execute" is adb's failure too.
      native_only(not_started("stops_when_the_device_list_exits_with_126",
                              {O, status_after(1, 126) + phone()}, {reason_adb_server, {}})),
      // adb cannot start its server: another program holds its port, and
      // the box names it where the system tells.
      not_started("stops_when_adb_cannot_start_its_server", {O, server_fails + phone()},
                  {reason_adb_server, {}}, {.errors = server_error, .port_taken = true}),
      not_started("restore_stops_when_adb_cannot_start_its_server", {R, server_fails + optimised_phone()},
                  {reason_adb_server, {}}, {.errors = server_error, .port_taken = true}),
      not_started("restore_stops_without_adb", {R, ""}, {reason_no_adb, {}}),
      // No file to spare for a query's output (ulimit -n 4): the computer
      // could not start the call, and the box says so, not the phone's
      // errors that never came.
      native_only(not_started("stops_when_no_call_can_be_started", with_open_files({O, phone()}, 4),
                              {reason_cannot_start, {}}, {.calls = {"devices"}})),
      // adb that dies of a fault's signal is adb's own trouble, never its
      // server's nor its port's. The shell says so of the device check, on
      // the console, where adb's own words would be.
      native_only(not_started("stops_when_adb_dies_of_a_fault", {O, crashes + phone()}, {reason_adb_crashed, {}},
                              {.errors = "Segmentation fault\n", .calls = {"devices", "devices"}})),
      // adb fails the removal of a folder that is not there: the phone's own
      // check says it is gone, and that decides.
      native_only(done("optimises_when_adb_fails_the_removal_of_a_folder_that_is_not_there",
                       {O, closed_after(5) + optimised_phone("eeee")}, {.errors = "error: closed\n"})),
      // adb fails the folder's check itself: the phone never said, so the
      // run is not done.
      native_only(failed("fails_when_adb_fails_the_folder_check_itself", {O, closed_after(6) + phone()},
                         {reason_unread, {}})),
      // adb itself fails one command: running again finishes the job, and the
      // box says so rather than blame the phone.
      failed("restore_fails_when_adb_fails_one_command_itself",
             {R, closed_after(3) + optimised_phone("rrrr")}, {reason_unknown, {}},
             {.phone_output = restored({"com.miui.systemAdSolution"}) +
                              restored({"com.miui.bugreport", "com.miui.analytics"}),
              .errors = "error: closed\n" +
                        pm_error("enable", "IllegalArgumentException: Unknown package: com.xiaomi.ab"),
              .after = "eree"}),
      // The same for a removal of an app the phone refused to freeze.
      native_only(failed("fails_when_adb_fails_a_removal_itself",
                         {O, closed_after(8) + phone("eeee", "refuse com.miui.bugreport\n")},
                         {reason_unknown, {}},
                         {.phone_output = new_states("disabled-user", all_but("com.miui.bugreport")),
                          .removals = {{"com.miui.bugreport", ""}},
                          .errors = refusal("disable-user", "com.miui.bugreport") + "error: closed\n",
                          .after = "dded"})),
  };
}

}  // namespace e2e
