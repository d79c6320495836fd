/*
 * Turns the short row descriptions of the theme functions into complete scenarios, and joins them
 * into one table. Each kind of run starts from one of two bases: `unchanged`, which expects the
 * phone as it was set up, or `ran`, which expects the finished state of the program in use. Kinds
 * that accept `Details` then lay those over the base through `with`. `scenarios` gathers the
 * themes and keeps the rows for the current platform, and `scenario_named` looks one up in a copy
 * built once.
 */
#include "e2e/scenario.hpp"

#include <stdexcept>

#include "e2e/expectations.hpp"

namespace e2e {
namespace {

bool restores(const Setup& setup) { return setup.program == ProgramKind::restore; }

// A run that changes nothing leaves the phone as it was set up.
Scenario unchanged(const char* name, Setup setup, std::vector<Step> steps, const char* transcript,
                   int exit_status, Reach reach) {
  // Read before `setup` is moved into the row below, which may leave its phone text empty.
  const WatchedState before = setup.phone.empty() ? WatchedState{} : state_in(setup.phone);
  Scenario s{.name = name,
             .setup = std::move(setup),
             .steps = std::move(steps),
             .transcript = transcript,
             .exit_status = exit_status,
             .reach = reach,
             .after = before.packages,
             .folder_left = before.folder};
  return s;
}

// The details a row gives, over what its kind implies.
Scenario with(Scenario s, const Details& details) {
  // Plain fields overwrite the base even when a row leaves them out; the optional ones replace it
  // only when set. Steps, reach and phone output are not copied here, so callers must apply them
  // first.
  s.removals = details.removals;
  s.errors = details.errors;
  if (details.after) s.after = *details.after;
  if (details.folder_left) s.folder_left = *details.folder_left;
  s.answered = details.answered;
  s.asked = details.asked;
  s.port_taken = details.port_taken;
  s.waited = details.waited;
  s.asked_before_wait = details.asked_before_wait;
  s.calls = details.calls;
  return s;
}

// A run that went on: the commands ran, and the phone was read.
Scenario ran(const char* name, Setup setup, const char* done_transcript, const char* failed_transcript,
             int exit_status, const Details& details) {
  // The parameter names mislead: `done_transcript` is the restore program's and
  // `failed_transcript` the optimiser's. `done`, for one, passes "restore_done.txt" and then
  // "optimised.txt". The program is noted now because `setup` is moved before the transcript is
  // chosen.
  const bool restore = restores(setup);
  Scenario s{.name = name,
             .setup = std::move(setup),
             .steps = details.steps,
             .transcript = restore ? done_transcript : failed_transcript,
             .phone_output = details.phone_output.value_or(restore ? restored(all_four) : all_frozen),
             .exit_status = exit_status,
             .reach = Reach::runs,
             .after = restore ? "eeee" : "dddd",
             .folder_left = false};
  return with(std::move(s), details);
}

}  // namespace

Scenario quits(const char* name, Setup setup, std::vector<Step> steps) {
  const char* const transcript = restores(setup) ? "restore_quit.txt" : "quit.txt";
  return unchanged(name, std::move(setup), std::move(steps), transcript, 0, Reach::quits);
}

Scenario stops_at_check(const char* name, Setup setup, BoxReason reason) {
  Scenario s = unchanged(name, std::move(setup), {}, "stuck_at_check.txt", 1, Reach::check);
  s.reason = std::move(reason);
  return s;
}

Scenario not_started(const char* name, Setup setup, BoxReason reason, Details details) {
  const char* const transcript = restores(setup) ? "restore_not_started.txt" : "not_started.txt";
  // Steps and reach go in here since `with` ignores them.
  Scenario s = unchanged(name, std::move(setup), details.steps, transcript, 1,
                         details.reach.value_or(Reach::no_phone));
  s.reason = std::move(reason);
  return with(std::move(s), details);
}

Scenario done(const char* name, Setup setup, Details details) {
  return ran(name, std::move(setup), "restore_done.txt", "optimised.txt", 0, details);
}

Scenario failed(const char* name, Setup setup, BoxReason reason, Details details) {
  Scenario s = ran(name, std::move(setup), "restore_failed.txt", "failed.txt", 1, details);
  s.reason = std::move(reason);
  return s;
}

Scenario gone_mid_run(const char* name, Setup setup, BoxReason reason, std::vector<std::string> asked) {
  // The line goes with the phone's, before the next device's.
  const std::size_t next = setup.phone.find("\ndevice ", setup.phone.find("device " + phone_serial + "\n"));
  // `next` is the newline before the following device, so `next + 1` puts the new line at that
  // device's start. With no device after the phone, the line is appended.
  setup.phone.insert(next == std::string::npos ? setup.phone.size() : next + 1, "unplug_after 2\n");
  // The 2 in `answered` must match `unplug_after 2`. Only the first package gets frozen, hence
  // "deee" rather than the "dddd" that `ran` implies.
  return failed(name, std::move(setup), std::move(reason),
                {.phone_output = new_states("disabled-user", {"com.miui.systemAdSolution"}),
                 .errors = times(4, phone_gone_error),
                 .after = "deee",
                 .folder_left = true,
                 .answered = 2,
                 .asked = std::move(asked)});
}

Scenario native_only(Scenario s) {
  s.runs_on = Platforms::native;
  return s;
}

Scenario windows_only(Scenario s) {
  s.runs_on = Platforms::windows;
  return s;
}

std::vector<Scenario> scenarios() {
  const Platforms here = exe_under_wine ? Platforms::windows : Platforms::native;
  std::vector<Scenario> all;
  // A theme missing from this list contributes no rows.
  for (std::vector<Scenario> (*theme)() :
       {answer_scenarios, devices_scenarios, phone_scenarios, second_user_scenarios, adb_failure_scenarios,
        time_limit_scenarios, usb_scenarios, windows_scenarios}) {
    for (Scenario& s : theme()) {
      if (s.runs_on == Platforms::both || s.runs_on == here) all.push_back(std::move(s));
    }
  }
  return all;
}

const Scenario& scenario_named(const std::string& name) {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<Scenario> all = scenarios();
  for (const Scenario& s : all) {
    if (s.name == name) return s;
  }
  // Also reached for a row that exists only for the other platform.
  throw std::runtime_error("no scenario " + name);
}

}  // namespace e2e
