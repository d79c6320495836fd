// Whole runs of the real program, driven through pipes against a model of a
// phone and compared byte for byte with the transcripts in tests/golden.
// The transcripts are UTF-8 so they can be read and reviewed; the GBK the
// program must write is made from them here, never copied from the
// program's own tables. What the phone prints is spliced into a transcript
// where it says {devices} and {phone}, what the program says of packages it
// removes where it says {fallback}, and why a run is not done at {reason}.
// The rows are the table of scenarios; the shipped exes and a round trip of
// both programs run beside them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/expectations.hpp"
#include "e2e/harness.hpp"
#include "e2e/play.hpp"
#include "e2e/scenario.hpp"
#include "e2e/support.hpp"
#include "e2e/target.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class Dialogue : public testing::TestWithParam<Scenario> {};

// The shipped exes themselves, with their real 30 s closing wait, through a
// run that is done: the same output as their twins', and the closing notice
// on the console for the whole wait. Defined first, so that ctest starts
// these longest cases first.
class ShippedExe : public testing::TestWithParam<ProgramKind> {};

TEST_P(ShippedExe, HoldsTheResultForThirtySeconds) {
  Scenario s = scenario_named(GetParam() == R ? "restores_on_1" : "optimises_on_1");
  s.setup.build = Build::shipped;
  TempDir dir;
  Process run;
  Clock::time_point last_typed;
  ASSERT_TRUE(run_through(dir.path(), s.setup, s.steps, run, last_typed));
  const std::string expected = expected_output(s);
  EXPECT_EQ(run.out, expected);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);
  EXPECT_EQ(lines_of(read_file(dir.path() + "/adb.log")), expected_calls(s));
  EXPECT_TRUE(held_for_the_closing_wait(run, expected.size(), Build::shipped));
  EXPECT_TRUE(holds_windows_rules(dir.path()));
}

// Defined before the table's cases, so that ctest starts these longer
// ones early.
struct RoundTripCase {
  const char* name;
  std::string phone;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The restore program undoes what the optimiser did, on the same phone: each
// package is as it was before, its data kept, and only the removed folder
// stays gone.
TEST_P(RoundTrip, RestoreUndoesTheOptimiser) {
  TempDir dir;
  const std::string before = GetParam().phone;
  std::string state = before;
  for (const ProgramKind program : {O, R}) {
    Process run;
    Clock::time_point last_typed;
    ASSERT_TRUE(run_through(dir.path(), e2e::Setup(program, state), answer_1, run, last_typed));
    ASSERT_TRUE(WIFEXITED(run.wait_status));
    EXPECT_EQ(WEXITSTATUS(run.wait_status), 0) << run.out;
    state = read_file(dir.path() + "/phone");
    if (program == O) {
      EXPECT_EQ(state_of(dir.path()).packages.find('e'), std::string::npos) << state;
    }
  }
  std::string expected = before;
  expected.erase(expected.find("folder\n"), std::string("folder\n").size());
  EXPECT_EQ(sorted_lines(state), sorted_lines(expected));
  EXPECT_TRUE(holds_windows_rules(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Phones, RoundTrip,
    testing::Values(RoundTripCase{"one_not_installed", phone("ee-e")},
                    RoundTripCase{"hyperos_2", phone("eeee",
                                                     "protect com.miui.systemAdSolution\n"
                                                     "protect com.miui.analytics\n")}),
    [](const testing::TestParamInfo<RoundTripCase>& p) { return std::string(p.param.name); });

TEST_P(Dialogue, RunsAsTheTranscriptShows) {
  Scenario s = GetParam();
#ifndef WINE
  if (!s.setup.usb.empty() && !can_give_usb_tree()) GTEST_SKIP() << "no mount namespace of its own here";
#endif
  std::optional<PortTaken> taken;
  if (s.port_taken) {
    taken.emplace();
    s.setup.env.push_back("ANDROID_ADB_SERVER_PORT=" + std::to_string(taken->port()));
    if (names_port_holders) s.reason.port_holder = own_path();
  }
  TempDir dir;
  // Where the program and adb are.
  const std::string home = s.setup.folder.empty() ? dir.path() : dir.path() + "/" + s.setup.folder;
  std::filesystem::create_directories(home);
  Process run;
  Clock::time_point last_typed;
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(run_through(home, s.setup, s.steps, run, last_typed));

  const std::string expected = expected_output(s);
  EXPECT_EQ(run.out, expected);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), s.exit_status);

  if (s.setup.phone.empty()) {
    // Nothing answered: the device check shows the interpreter's complaint,
    // the queries are never heard, and nothing more is tried.
    EXPECT_EQ(lines_naming_adb(run.err), visible_calls(s).size()) << run.err;
  } else {
    EXPECT_EQ(lines_of(read_file(home + "/adb.log")), expected_calls(s));
    EXPECT_EQ(run.err, s.errors);
    const WatchedState after = state_of(home);
    EXPECT_EQ(after.packages, s.after);
    EXPECT_EQ(after.folder, s.folder_left);
    EXPECT_EQ(after.wiped, std::vector<std::string>{}) << "a removal must keep the data";
    EXPECT_EQ(by_device(read_file(home + "/phone")).others, by_device(s.setup.phone).others)
        << "only the phone may change";
    EXPECT_FALSE(std::filesystem::exists(home + "/elsewhere/adb.log"))
        << "the adb in the folder the program was started from was called";
  }

  EXPECT_TRUE(holds_windows_rules(home));

  if (s.reach != Reach::quits) {
    EXPECT_TRUE(held_for_the_closing_wait(run, expected.size(), s.setup.build));
  } else {
    const Seconds after_last_input = run.exited_at - last_typed;
    EXPECT_LE(after_last_input.count(), 5.0) << "seconds from the answer to the exit";
  }

  if (hangs_after(s.setup.phone) >= 0 || holds_after(s.setup.phone) >= 0) {
    // The hung call is ended at its limit, with all it started: the whole
    // run takes the limit, the closing wait and the calls before.
    const Seconds took = run.exited_at - started;
    EXPECT_LE(took.count(), short_limit + 1 + 6.0) << "seconds for the whole run";
  }
  // A process put out of the call's reach is not the program's to end.
  if (hangs_after(s.setup.phone) >= 0 ||
      (holds_after(s.setup.phone) >= 0 && s.setup.phone.find(" away") == std::string::npos)) {
    const std::vector<std::string> left = left_running(dir.path());
    EXPECT_EQ(left, std::vector<std::string>{}) << "a call's processes outlived it";
  }
}

#ifdef WINE
// A row passes Windows' rules only where the checker read the program's own
// calls and said so: a check that did not happen is no proof.
TEST(TraceCheck, FailsClosed) {
  struct CheckCase {
    const char* name;
    const char* programs;  // the exes the runs started, a line each
    const char* trace;     // null: no trace at all
    std::string checker;
    const char* said;  // in the words; empty: clean
  };
  TempDir dir;
  const std::string not_runnable = dir.path() + "/not-runnable";
  std::filesystem::copy_file(CHECK_TRACE, not_runnable);
  std::filesystem::permissions(not_runnable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string killed = dir.path() + "/killed";
  std::ofstream(killed) << "#!/bin/sh\nkill -9 $$\n";
  std::filesystem::permissions(killed, std::filesystem::perms::owner_all);
  const char program_calls[] =
      "0108:0110:trace:loaddll:build_module Loaded L\"Z:\\\\tmp\\\\miui-optimiser.exe\" at 0000000140000000: "
      "native\n"
      "0108:010c:Call KERNEL32.SetErrorMode(00008003) ret=140001000\n"
      "0108:010c:Call KERNEL32.WriteFile(00000018,00c93480,00000010,00217278,00000000) ret=22829de10\n"
      "0108:010c:Ret  KERNEL32.WriteFile() retval=00000001 ret=22829de10\n";
  const CheckCase cases[] = {
      {"clean", "miui-optimiser.exe\n", program_calls, CHECK_TRACE, ""},
      {"no_program_started", "", program_calls, CHECK_TRACE, "nothing was checked"},
      {"no_trace", "miui-optimiser.exe\n", nullptr, CHECK_TRACE, "no trace at"},
      {"an_empty_trace", "miui-optimiser.exe\n", "", CHECK_TRACE, "nothing was checked"},
      {"another_programs_calls", "miui-restore.exe\n", program_calls, CHECK_TRACE, "nothing was checked"},
      {"a_checker_that_cannot_start", "miui-optimiser.exe\n", program_calls, not_runnable, "could not be started"},
      {"a_checker_killed", "miui-optimiser.exe\n", program_calls, killed, "killed by signal 9"},
  };
  for (const CheckCase& c : cases) {
    const std::string run = dir.path() + "/" + c.name;
    std::filesystem::create_directories(run);
    std::ofstream(run + "/wine.programs") << c.programs;
    if (c.trace != nullptr) std::ofstream(run + "/wine.trace") << c.trace;
    const std::string words = trace_faults_by(c.checker, run);
    if (std::string(c.said).empty()) {
      EXPECT_EQ(words, "") << c.name;
    } else {
      EXPECT_NE(words.find(c.said), std::string::npos) << c.name << ": " << words;
    }
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Programs, ShippedExe, testing::Values(O, R),
                         [](const testing::TestParamInfo<ProgramKind>& p) {
                           return std::string(p.param == R ? "restore" : "optimiser");
                         });

INSTANTIATE_TEST_SUITE_P(Runs, Dialogue, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<Scenario>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace e2e
