// A phone with a second user (a second space, a work profile, dual apps):
// the main user's apps are the ones changed and judged.
#include "e2e/scenario.hpp"

namespace e2e {

std::vector<Scenario> second_user_scenarios() {
  return {
      // The phone's policy is the same code on both platforms: these rows, which
      // differ from the others in it alone, run natively only, for the suite's
      // time.
      // A second user of the phone keeps its own apps enabled; the main
      // user's are the ones changed and judged.
      native_only(done("optimises_a_phone_with_a_second_user", {O, phone("eeee", second_user("eeee"))})),
      // With the second space or a work profile in the foreground, the main
      // user's apps come back all the same.
      native_only(done("restores_the_main_user_with_another_user_in_the_foreground",
                       {R, optimised_phone("rrdr", second_user("eeee") + "foreground 10\n")})),
      native_only(failed("restore_fails_on_a_phone_with_a_second_user_when_a_change_is_not_made",
                         {R, optimised_phone("dddd", second_user("eeee") + "ignore com.xiaomi.ab\n")},
                         {reason_refused, {"com.xiaomi.ab"}}, {.after = "edee"})),
  };
}

}  // namespace e2e
