// What the phone answers: apps it lacks, refuses to freeze or to remove, or
// claims to change and does not; the ad folder; a legacy shell; and listings
// that fail, which prove nothing.
#include "e2e/scenario.hpp"

namespace e2e {

std::vector<Scenario> phone_scenarios() {
  return {
      // Nothing of it runs either way: a package the ROM lacks is no failure.
      done("done_when_one_is_not_installed", {O, phone("e-ee")},
           {.phone_output = new_states("disabled-user", all_but("com.xiaomi.ab")),
            .errors = pm_error("disable-user", "IllegalArgumentException: Unknown package: com.xiaomi.ab"),
            .after = "d-dd"}),
      done("done_on_legacy_shell", {O, phone("eeee", "legacy\n")},
           {.phone_output = new_states("disabled-user", all_four, "\r\n")}),
      // A package the phone will not freeze is removed for the user instead.
      done("removes_one_refused_in_miuis_words", {O, phone("eeee", "refuse com.miui.bugreport\n")},
           {.phone_output = new_states("disabled-user", all_but("com.miui.bugreport")),
            .removals = {{"com.miui.bugreport", "Success\n"}},
            .errors = refusal("disable-user", "com.miui.bugreport"),
            .after = "ddrd"}),
      done("removes_two_refused_in_hyperos_words",
           {O, phone("eeee", "protect com.miui.systemAdSolution\nprotect com.miui.analytics\n")},
           {.phone_output = new_states("disabled-user", {"com.xiaomi.ab", "com.miui.bugreport"}),
            .removals = {{"com.miui.systemAdSolution", "Success\n"}, {"com.miui.analytics", "Success\n"}},
            .errors = hyperos_refusal() + hyperos_refusal(),
            .after = "rddr"}),
      // A legacy shell exits 0 whatever happened and sends errors down stdout.
      done("removes_one_refused_on_legacy_shell", {O, phone("eeee", "legacy\nrefuse com.xiaomi.ab\n")},
           {.phone_output =
                new_states("disabled-user", {"com.miui.systemAdSolution"}, "\r\n") +
                "Exception occurred while executing 'disable-user':\r\n"
                "java.lang.SecurityException: Shell cannot change component state for com.xiaomi.ab "
                "to 3\r\n" +
                new_states("disabled-user", {"com.miui.bugreport", "com.miui.analytics"}, "\r\n"),
            .removals = {{"com.xiaomi.ab", "Success\r\n"}},
            .after = "drdd"}),
      // An app the system disabled itself: the shell may not change it
      // ("/null to 3"), and it is not enabled, which is what is wanted.
      done("optimises_when_one_is_disabled_by_the_system", {O, phone("eese")},
           {.phone_output = new_states("disabled-user", all_but("com.miui.bugreport")),
            .errors = pm_error("disable-user",
                               "SecurityException: Shell cannot change component state for "
                               "com.miui.bugreport/null to 3"),
            .after = "ddsd"}),
      // Not done: the box says why, and what to do.
      failed("fails_when_one_is_refused_and_kept",
             {O, phone("eeee", "refuse com.miui.bugreport\nkeep com.miui.bugreport\n")},
             {reason_refused, {"com.miui.bugreport"}},
             {.phone_output = new_states("disabled-user", all_but("com.miui.bugreport")),
              .removals = {{"com.miui.bugreport", "Failure [DELETE_FAILED_INTERNAL_ERROR]\n"}},
              .errors = refusal("disable-user", "com.miui.bugreport"),
              .after = "dded"}),
      // The newest phones (Android 17, HyperOS) refuse to freeze some apps
      // and to remove them for a user without root: those stay, and are
      // named.
      failed("fails_when_the_newest_phone_neither_freezes_nor_removes_two",
             {O, phone("eeee",
                       "protect com.miui.systemAdSolution\nroot_only com.miui.systemAdSolution\n"
                       "protect com.miui.analytics\nroot_only com.miui.analytics\n")},
             {reason_refused, {"com.miui.systemAdSolution", "com.miui.analytics"}},
             {.phone_output = new_states("disabled-user", {"com.xiaomi.ab", "com.miui.bugreport"}),
              .removals = {{"com.miui.systemAdSolution",
                            "Failure [only root can delete system app for a particular user]\n"},
                           {"com.miui.analytics",
                            "Failure [only root can delete system app for a particular user]\n"}},
              .errors = hyperos_refusal() + hyperos_refusal(),
              .after = "edde"}),
      // pm's word is not the phone's state, for a removal either.
      failed("fails_when_every_change_is_claimed_but_not_made",
             {O, phone("eeee", "ignore com.xiaomi.ab\nignore com.miui.analytics\n")},
             {reason_refused, {"com.xiaomi.ab", "com.miui.analytics"}},
             {.removals = {{"com.xiaomi.ab", "Success\n"}, {"com.miui.analytics", "Success\n"}},
              .after = "dede"}),
      failed("fails_when_the_folder_cannot_be_removed", {O, phone("eeee", "deny_rm\n")}, {reason_folder, {}},
             {.errors = std::string("rm: ") + ad_folder + ": Permission denied\n", .folder_left = true}),
      // A legacy shell exits 0 for the refused removal: the folder still
      // listed tells.
      failed("fails_on_legacy_shell_when_the_folder_cannot_be_removed",
             {O, phone("eeee", "legacy\ndeny_rm\n")}, {reason_folder, {}},
             {.phone_output = new_states("disabled-user", all_four, "\r\n") + "rm: " + ad_folder +
                              ": Permission denied\r\n",
              .folder_left = true}),
      // The phone's state cannot be read: never the done box. On a legacy
      // shell the failure's exit status is lost and the listing is empty.
      failed("fails_when_pm_list_fails", {O, phone("eeee", "list_fails\n")}, {reason_unread, {}}),
      failed("fails_when_pm_list_fails_on_legacy_shell", {O, phone("eeee", "legacy\nlist_fails\n")},
             {reason_unread, {}}, {.phone_output = new_states("disabled-user", all_four, "\r\n")}),
      // The restore program: apps removed for the user are installed again,
      // frozen ones enabled, and the phone's state judges it the same way.
      done("restores_removed_and_frozen", {R, optimised_phone("rddr")}),
      done("restore_done_when_one_is_not_installed", {R, optimised_phone("ddd-")},
           {.phone_output = restored(all_but("com.miui.analytics")),
            .errors = "Exception occurred while executing 'install-existing':\n"
                      "android.content.pm.PackageManager$NameNotFoundException: Package com.miui.analytics "
                      "doesn't exist\n" +
                      pm_error("enable", "IllegalArgumentException: Unknown package: com.miui.analytics"),
            .after = "eee-"}),
      failed("restore_fails_when_one_is_refused",
             {R, optimised_phone("dddd", "refuse com.miui.systemAdSolution\n")},
             {reason_refused, {"com.miui.systemAdSolution"}},
             {.phone_output = "Package com.miui.systemAdSolution installed for user: 0\n" +
                              restored(all_but("com.miui.systemAdSolution")),
              .errors = refusal("enable", "com.miui.systemAdSolution"),
              .after = "deee"}),
      failed("restore_fails_on_legacy_shell_when_one_is_refused",
             {R, optimised_phone("dddd", "legacy\nrefuse com.miui.bugreport\n")},
             {reason_refused, {"com.miui.bugreport"}},
             {.phone_output = "Package com.miui.systemAdSolution installed for user: 0\r\n" +
                              new_states("enabled", {"com.miui.systemAdSolution"}, "\r\n") +
                              "Package com.xiaomi.ab installed for user: 0\r\n" +
                              new_states("enabled", {"com.xiaomi.ab"}, "\r\n") +
                              "Package com.miui.bugreport installed for user: 0\r\n"
                              "Exception occurred while executing 'enable':\r\n"
                              "java.lang.SecurityException: Shell cannot change component state for "
                              "com.miui.bugreport to 1\r\n"
                              "Package com.miui.analytics installed for user: 0\r\n" +
                              new_states("enabled", {"com.miui.analytics"}, "\r\n"),
              .after = "eede"}),
      failed("restore_fails_when_pm_list_fails", {R, optimised_phone("dddd", "list_fails\n")},
             {reason_unread, {}}),
      // Only the list of enabled packages fails: nothing is known of what
      // the phone refused, and the box says so rather than naming all four.
      failed("restore_fails_when_the_enabled_list_fails", {R, optimised_phone("dddd", "list_fails -e\n")},
             {reason_unread, {}}),
      failed("restore_fails_when_pm_list_fails_on_legacy_shell",
             {R, optimised_phone("dddd", "legacy\nlist_fails\n")}, {reason_unread, {}},
             {.phone_output = with_crlf(restored(all_four))}),
      // rm ends with a status, and the phone says the folder is gone: done.
      native_only(done("optimises_when_the_removal_ends_with_a_status_and_the_folder_is_gone",
                       {O, status_after(7, 137) + phone()})),
      // A legacy shell that refuses the check as well: "Permission denied" is
      // no absence.
      failed("fails_on_legacy_shell_when_the_folder_can_be_neither_removed_nor_listed",
             {O, phone("eeee", "legacy\ndeny_rm\ndeny_ls\n")}, {reason_folder, {}},
             {.phone_output = new_states("disabled-user", all_four, "\r\n") + "rm: " + ad_folder +
                              ": Permission denied\r\n",
              .folder_left = true}),
      // A legacy shell loses the failed list's status: an empty list of all
      // the phone has is no answer.
      native_only(failed("restore_fails_on_legacy_shell_when_the_full_list_fails",
                         {R, optimised_phone("dddd", "legacy\nlist_fails -u\nignore com.xiaomi.ab\n")},
                         {reason_unread, {}},
                         {.phone_output = with_crlf(restored(all_four)), .after = "edee"})),
  };
}

}  // namespace e2e
