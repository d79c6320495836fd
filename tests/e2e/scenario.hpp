// A whole run as a row of the end-to-end table: the program, the fake
// phone it meets, what the user types, and what must come of it. The rows
// are kept by theme, one file each under scenarios/, and joined here.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/phone_model.hpp"
#include "e2e/support.hpp"
#include "e2e/target.hpp"

namespace e2e {

struct Step {
  const char* shown;  // the text the program must have shown first
  const char* typed;  // what the user then types; null closes the input
};

inline const std::vector<Step> answer_1 = {{press_enter, "\n"}, {input_prompt, "1\n"}};
inline const std::vector<Step> answer_0 = {{press_enter, "\n"}, {input_prompt, "0\n"}};

// A package the optimiser removes for the user, and what pm answers to that.
struct Removal {
  std::string name;
  std::string answer;
};

// Why a run is not done, as the failure box says it.
struct BoxReason {
  std::string text;
  std::vector<std::string> packages;
  // The program on adb's port, where the box names it.
  std::string port_holder{};
};

// Where a row runs: the program natively and the exe under Wine, or one of
// them alone.
enum class Platforms { both, native, windows };

// How far a run goes.
enum class Reach {
  quits,     // the answer is not 1: nothing more runs
  check,     // stops at the device check, adb not answering
  no_phone,  // stops before any command: no one phone ready
  no_apps,   // stops before any command: no device has any of the four
  runs,      // runs the commands and reads the phone's state
};

struct Scenario {
  const char* name;
  Setup setup;
  std::vector<Step> steps;
  const char* transcript;
  std::string phone_output{};  // what the commands print, before any removal
  std::vector<Removal> removals{};
  BoxReason reason{};    // empty text where the run is done or quit
  std::string errors{};  // the whole standard error, when adb is there
  int exit_status;
  Reach reach;
  // The watched packages' states on the phone afterwards (see
  // package_lines), and whether the ad folder is still there.
  std::string after;
  bool folder_left;
  // How many of the calls aimed at the phone it answers before it is
  // unplugged; 0: all of them.
  std::size_t answered = 0;
  // The serials of the devices asked which packages they have, in order;
  // empty: the phone alone, where the run gets that far.
  std::vector<std::string> asked{};
  // Whether a program of the test's own listens on adb's server port.
  bool port_taken = false;
  // Whether the choice of phone lists the devices once more, after waiting
  // for a phone on USB that adb did not list yet, or one it listed as still
  // connecting; and the devices asked which packages they have before the
  // wait, none of whom is asked again.
  bool waited = false;
  std::vector<std::string> asked_before_wait{};
  // Every call adb gets, in order, where the kind of run does not tell them
  // (see planned_calls); empty: as it tells them.
  std::vector<std::string> calls{};
  Platforms runs_on = Platforms::both;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

inline constexpr ProgramKind O = ProgramKind::optimiser;
inline constexpr ProgramKind R = ProgramKind::restore;

// What the phone prints when the optimiser freezes all four.
inline const std::string all_frozen = new_states("disabled-user", all_four);

// The rest of a row, where it is not what the kind of run implies.
struct Details {
  std::vector<Step> steps = answer_1;
  // What the commands print; unset: all four frozen, or all four restored.
  std::optional<std::string> phone_output{};
  std::vector<Removal> removals{};
  std::string errors{};
  // The watched packages afterwards, and the ad folder; unset: as the run
  // leaves them when done (all not enabled, or all enabled, and the folder
  // gone), or as set up where the run changes nothing.
  std::optional<std::string> after{};
  std::optional<bool> folder_left{};
  std::optional<Reach> reach{};
  std::size_t answered = 0;
  std::vector<std::string> asked{};
  bool port_taken = false;
  bool waited = false;
  std::vector<std::string> asked_before_wait{};
  std::vector<std::string> calls{};
};

// The kinds of run, each with its transcript, exit status and reach.
// The user quits at the question: nothing changes.
Scenario quits(const char* name, Setup setup, std::vector<Step> steps);
// adb does not answer the device check: the box before the pause.
Scenario stops_at_check(const char* name, Setup setup, BoxReason reason);
// No phone to act on: the box before any command, nothing changes.
Scenario not_started(const char* name, Setup setup, BoxReason reason, Details details = {});
// The commands ran and the phone shows the work done.
Scenario done(const char* name, Setup setup, Details details = {});
// The commands ran, and the work is not done.
Scenario failed(const char* name, Setup setup, BoxReason reason, Details details = {});
// The optimiser's phone, among the devices set up, is unplugged once it has
// frozen the first app: the rest reaches nowhere, and the box says why the
// phone is gone. The devices asked which packages they have, where others
// than the phone alone.
Scenario gone_mid_run(const char* name, Setup setup, BoxReason reason, std::vector<std::string> asked = {});

// A row for one platform alone: where it shows what only that platform
// does, or where the other's rows show the same of the same code.
Scenario native_only(Scenario s);
Scenario windows_only(Scenario s);

// The rows, by theme.
std::vector<Scenario> answer_scenarios();       // the question and the answer
std::vector<Scenario> devices_scenarios();      // which device is the phone
std::vector<Scenario> phone_scenarios();        // what the phone answers
std::vector<Scenario> second_user_scenarios();  // a second space, a work profile
std::vector<Scenario> adb_failure_scenarios();  // adb failing itself
std::vector<Scenario> time_limit_scenarios();   // adb that hangs or is slow
std::vector<Scenario> usb_scenarios();          // what USB says where adb lists no phone
std::vector<Scenario> windows_scenarios();      // Windows as users have it

// Every row that runs on this platform, once.
std::vector<Scenario> scenarios();
const Scenario& scenario_named(const std::string& name);

}  // namespace e2e
