// adb that never answers, or holds a query's output open: each call has its
// limit, and the run stops at the first one ended, naming the cause. adb
// that is slow within the limit is not cut.
#include "e2e/scenario.hpp"

namespace e2e {

std::vector<Scenario> time_limit_scenarios() {
  return {
      // Right at the device check the run stops before the pause.
      stops_at_check("stops_when_adb_hangs_at_the_device_check",
                     with_limit({O, hanging_after(0) + phone()}, short_limit), {reason_adb_silent, {}}),
      not_started("stops_when_adb_hangs_finding_the_phone",
                  with_limit({O, hanging_after(1) + phone()}, short_limit), {reason_adb_silent, {}}),
      failed("fails_when_adb_hangs_on_a_command", with_limit({O, hanging_after(3) + phone()}, short_limit),
             {reason_adb_silent, {}}, {.phone_output = "", .after = "eeee", .folder_left = true}),
      // A process adb leaves behind holds a query's output open: the read
      // ends at the limit all the same, whether or not the process is
      // within the call's reach.
      not_started("stops_when_a_quiet_list_is_held_open",
                  with_limit({O, holding_after(1, false) + phone()}, short_limit), {reason_adb_silent, {}}),
      not_started("stops_when_a_quiet_list_is_held_open_out_of_reach",
                  with_limit({O, holding_after(1, true) + phone()}, short_limit), {reason_adb_silent, {}}),
      // adb stuck as well: ended at the limit, while the process out of its
      // reach still holds the output, whose read the limit ends too. On
      // Windows nothing may wait on that pipe's handle while it is read.
      not_started("stops_when_a_stuck_quiet_list_is_held_open_out_of_reach",
                  with_limit({O, holding_after(1, true, true) + phone()}, short_limit),
                  {reason_adb_silent, {}}),
      // Slow, but within the limit: nothing is cut.
      done("optimises_when_adb_is_slow_within_the_limit", with_limit({O, phone("eeee", "slow 1\n")}, 3)),
      // The restore program's calls have the same limit.
      not_started("restore_stops_when_adb_hangs_finding_the_phone",
                  with_limit({R, hanging_after(1) + optimised_phone()}, short_limit),
                  {reason_adb_silent, {}}),
      // The folder's check, a quiet query after the commands, has its limit
      // too.
      native_only(failed("fails_when_adb_hangs_at_the_folder_check",
                         with_limit({O, hanging_after(8) + phone()}, short_limit), {reason_adb_silent, {}})),
  };
}

}  // namespace e2e
