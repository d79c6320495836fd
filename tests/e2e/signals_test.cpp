// Signals and job control: Ctrl+C, Ctrl+\, Ctrl+Z, a kill, a launcher's
// blocked signals and another program's SIGSTOP, on a terminal where they
// are the user's. On Windows the console sends Ctrl+C to every program on
// it, so these are the native programs' concern only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

#ifndef WINE
// Ctrl+C (or Ctrl+\) typed while a command runs stops the whole run at once,
// as it would in a shell: the program dies of the same signal, runs nothing
// more and shows no box. On Windows the console itself sends Ctrl+C to every
// program attached to it, so this is the native programs' concern only.
struct InterruptCase {
  const char* name;
  ProgramKind program;
  const char* key;  // as typed on the terminal
  int signal;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class Interrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, StopsTheRunAtOnce) {
  const InterruptCase& c = GetParam();
  TempDir dir;
  // Every shell command takes long enough to be interrupted while it runs.
  Launch launch = prepare(dir.path(), e2e::Setup(c.program, phone("eeee", "slow 5\n")));
  launch.env.emplace_back("LANG=C.UTF-8");
  Process run = start_on_terminal(launch);
  ASSERT_TRUE(wait_for_output(run, press_enter, 20s)) << run.out;
  send(run, "\r");
  ASSERT_TRUE(wait_for_output(run, input_prompt, 20s)) << run.out;
  send(run, "1\r");

  // adb logs a call as it starts.
  const std::string log = dir.path() + "/adb.log";
  const std::vector<std::string> first_calls = {
      "devices", "devices", phone_serial + ": shell pm list packages -u --user 0",
      phone_serial + ": " + (c.program == R ? restore_commands() : optimiser_commands).front()};
  const auto deadline = Clock::now() + 20s;
  while (lines_of(read_file(log)).size() < first_calls.size() && Clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(lines_of(read_file(log)), first_calls);

  send(run, c.key);
  const auto typed = Clock::now();
  ASSERT_TRUE(wait_for_exit(run, 10s)) << run.out;
  EXPECT_LE(run.exited_at - typed, 2s);
  ASSERT_TRUE(WIFSIGNALED(run.wait_status)) << "exit status " << WEXITSTATUS(run.wait_status);
  EXPECT_EQ(WTERMSIG(run.wait_status), c.signal);
  EXPECT_EQ(run.out.find("----------------------------"), std::string::npos) << run.out;
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(lines_of(read_file(log)), first_calls);
}

#ifndef WINE
// Started with the signals the time limit and the calls rely on blocked, as
// a launcher may leave them, the program still ends a stuck call at its
// limit: a command it only waits for, the device check, whose wait no read
// interrupts.
TEST(BlockedSignals, StillEndAStuckCallAtItsLimit) {
  const Scenario& s = scenario_named("stops_when_adb_hangs_at_the_device_check");
  TempDir dir;
  Launch launch = prepare(dir.path(), s.setup);
  launch.blocked = {SIGALRM, SIGCHLD, SIGTERM, SIGHUP};
  Process run = start(launch);
  Clock::time_point last_typed;
  ASSERT_TRUE(play(s.steps, run, last_typed));
  EXPECT_EQ(run.out, expected_output(s));
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 1);
  const Seconds took = run.exited_at - last_typed;
  EXPECT_LE(took.count(), short_limit + 1 + 6.0) << "seconds from the start to the exit";
}
#endif

// Waits until adb's log holds a line that contains the text.
bool logged(const std::string& log, const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (read_file(log).find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Killed while a call hangs (SIGTERM; SIGHUP when its terminal closes), the
// program ends the call with all it started, then dies of the same signal.
TEST(Killed, EndsTheCallItRunsFirst) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    TempDir dir;
    // The first command hangs, with the users' whole limit before it.
    Process run = start(prepare(dir.path(), e2e::Setup(O, hanging_after(3) + phone())));
    ASSERT_TRUE(wait_for_output(run, to_gbk(press_enter), 20s)) << run.out;
    send(run, "\n");
    ASSERT_TRUE(wait_for_output(run, to_gbk(input_prompt), 20s)) << run.out;
    send(run, "1\n");
    ASSERT_TRUE(logged(dir.path() + "/adb.log", "hangs: ", 20s));
    kill(run.pid, signal);
    ASSERT_TRUE(wait_for_exit(run, 5s)) << run.out;
    ASSERT_TRUE(WIFSIGNALED(run.wait_status)) << "exit status " << WEXITSTATUS(run.wait_status);
    EXPECT_EQ(WTERMSIG(run.wait_status), signal);
    const std::vector<std::string> left = left_running(dir.path());
    EXPECT_EQ(left, std::vector<std::string>{}) << "the call outlived the program";
  }
}

// Ctrl+Z while a call runs suspends the whole run, as a shell's job is
// suspended, and fg resumes it with the call's limit counted afresh: a run
// stopped for longer than the limit still goes through.
struct SuspendCase {
  const char* name;
  const char* call;  // the call that runs when Ctrl+Z is typed
  bool piped = false;  // the program's output goes on through tee
  // How the job is sent on: fg; bg; or bg, and fg once a call that reads
  // the terminal has stopped the job again in the background.
  enum class Then { fg, bg, bg_then_fg } then = Then::fg;
  std::string adb{};  // adb's own lines of the fake phone's state
};

void PrintTo(const SuspendCase& c, std::ostream* os) { *os << c.name; }

class Suspend : public testing::TestWithParam<SuspendCase> {};

// A shell with job control, as a user's would be, on a terminal, with the
// program's case laid out in dir; at its prompt.
Process start_interactive_shell(Launch& launch) {
  launch.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
  launch.env.emplace_back("LANG=C.UTF-8");
  launch.env.emplace_back("PS1=$ ");
  return start_on_terminal(launch);
}

// The program's texts as the terminal gets them: through tee as GBK bytes.
std::string as_shown(const std::string& text, bool piped) { return piped ? to_gbk(text) : text; }

// A user's answers to the program run in a shell: Enter once it asks for
// it, then 1 at the prompt, each asking looked for from the given place in
// the output on.
void answer_1_in_shell(Process& run, bool piped, std::size_t from = 0) {
  ASSERT_TRUE(wait_for_output(run, as_shown(press_enter, piped), 20s, from)) << run.out.substr(from);
  send(run, "\r");
  ASSERT_TRUE(wait_for_output(run, as_shown(input_prompt, piped), 20s)) << run.out;
  send(run, "1\r");
}

// The run ends done: its closing notice comes within the time given, the
// done notice was shown, and the shell says the program's exit status
// (status: as bash names it) is 0.
void ends_done_in_shell(Process& run, bool piped, std::chrono::seconds within, const char* status = "$?") {
  ASSERT_TRUE(wait_for_output(run, as_shown("程序将于30s自动结束", piped), within)) << run.out;
  // The shell's echo of the line must not read as its answer.
  send(run, std::string("echo \"exit \"\"status=") + status + "\"\r");
  ASSERT_TRUE(wait_for_output(run, "exit status=", 20s)) << run.out;
  EXPECT_NE(run.out.find("exit status=0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(as_shown(done_notice, piped)), std::string::npos) << run.out;
}

TEST_P(Suspend, StopsTheJobAndGoesOn) {
  const SuspendCase& c = GetParam();
  using Then = SuspendCase::Then;
  TempDir dir;
  constexpr int limit = 2;
  // Every shell command takes half the limit.
  Launch launch = prepare(dir.path(), with_limit({O, c.adb + phone("eeee", "slow 1\n")}, limit));
  const std::string program = launch.argv.front();
  Process run = start_interactive_shell(launch);
  ASSERT_TRUE(wait_for_output(run, "$ ", 20s)) << run.out;
  send(run, program + (c.piped ? " | /usr/bin/tee " + dir.path() + "/run.log" : "") + "\r");
  ASSERT_NO_FATAL_FAILURE(answer_1_in_shell(run, c.piped));

  const std::string log = dir.path() + "/adb.log";
  ASSERT_TRUE(logged(log, GetParam().call, 20s)) << read_file(log);
  send(run, "\x1a");
  // The whole job stops, a pipeline's other programs with it, and the shell
  // answers at once.
  ASSERT_TRUE(wait_for_output(run, "Stopped", 5s)) << run.out;
  send(run, "echo shell-$((6*7))\r");
  ASSERT_TRUE(wait_for_output(run, "shell-42", 5s)) << run.out;
  // Stopped with its call: nothing more reaches adb meanwhile.
  const std::string calls_when_stopped = read_file(log);
  std::this_thread::sleep_for(std::chrono::seconds(limit + 1));
  EXPECT_EQ(read_file(log), calls_when_stopped);
  if (c.then == Then::bg) {
    // Sent on in the background, the run goes on, and what is typed goes to
    // the shell, before and after the program ends.
    send(run, "bg\r");
    send(run, "echo typed-$((2+3))\r");
    ASSERT_TRUE(wait_for_output(run, "typed-5", 10s)) << run.out;
    ASSERT_TRUE(wait_for_output(run, as_shown("程序将于30s自动结束", c.piped), 60s)) << run.out;
    send(run, "wait\r");
  } else if (c.then == Then::bg_then_fg) {
    // In the background, the next call reads the terminal, which stops it:
    // the job stops with it, as any job does. fg brings it back with the
    // keyboard, and the run goes on.
    const std::size_t sent_on = run.out.size();
    send(run, "bg\r");
    bool stopped_again = false;
    for (int i = 0; i < 40 && !stopped_again; ++i) {
      std::this_thread::sleep_for(250ms);
      send(run, "jobs\r");
      stopped_again = wait_for_output(run, "Stopped", 250ms, sent_on);
    }
    ASSERT_TRUE(stopped_again) << run.out;
    send(run, "fg\r");
  } else {
    send(run, "fg\r");
  }
  ASSERT_NO_FATAL_FAILURE(ends_done_in_shell(run, c.piped, 60s));
  if (c.piped) {
    EXPECT_NE(read_file(dir.path() + "/run.log").find(to_gbk(done_notice)), std::string::npos);
  }
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Suspend,
    testing::Values(
        SuspendCase{"during_a_command", "shell pm disable-user com.xiaomi.ab"},
        SuspendCase{"during_a_query", "shell pm list packages -u --user 0"},
        SuspendCase{"in_a_pipeline", "shell pm disable-user com.xiaomi.ab", true},
        SuspendCase{"then_bg", "shell pm disable-user com.xiaomi.ab", false, SuspendCase::Then::bg},
        // The second device list, the quiet one that finds the phone, slow
        // as while adb restarts its server.
        SuspendCase{"during_a_slow_list_then_bg_then_fg", "devices\ndevices", false,
                    SuspendCase::Then::bg_then_fg, "slow_list 1\nreads_terminal\n"}),
    [](const testing::TestParamInfo<SuspendCase>& p) { return std::string(p.param.name); });

// The processes of the calls running from dir now, by their process ids.
std::vector<pid_t> adb_processes(const std::string& dir) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path() / "exe", unreadable).string() == dir + "/adb") {
      found.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
  }
  return found;
}

// The shell starts the program, whose device check, which has the keyboard,
// is slow enough to be stopped within the limit given; then another program
// stops that call (SIGSTOP to its process group, put in group).
void stop_the_device_check(const std::string& dir, int limit, Process& run, pid_t& group) {
  Launch launch = prepare(dir, with_limit({O, "slow_list 2\n" + phone()}, limit));
  const std::string program = launch.argv.front();
  run = start_interactive_shell(launch);
  ASSERT_TRUE(wait_for_output(run, "$ ", 20s)) << run.out;
  send(run, program + "\r");
  ASSERT_TRUE(logged(dir + "/adb.log", "devices", 20s));
  std::vector<pid_t> calls;
  for (int i = 0; i < 100 && calls.empty(); ++i) {
    calls = adb_processes(dir);
    if (calls.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(calls.size(), 1U);
  group = getpgid(calls.front());
  ASSERT_GT(group, 0);
  ASSERT_EQ(kill(-group, SIGSTOP), 0);
}

// Another program stops a call (SIGSTOP to its process group) and lets it
// go on a second later: the terminal had no part in it, so neither the
// program nor the user's job stops, and the run goes through within the
// call's limit.
TEST(StoppedByAnotherProgram, OnlyTheCallWaits) {
  TempDir dir;
  Process run;
  pid_t group = 0;
  ASSERT_NO_FATAL_FAILURE(stop_the_device_check(dir.path(), 5, run, group));
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(kill(-group, SIGCONT), 0);
  ASSERT_NO_FATAL_FAILURE(answer_1_in_shell(run, false));
  ASSERT_NO_FATAL_FAILURE(ends_done_in_shell(run, false, 60s));
  EXPECT_EQ(run.out.find("Stopped"), std::string::npos) << run.out;
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

// Stopped from outside, the call no longer has the keyboard: Ctrl+C ends the
// run at once, as it does while a call runs, long before the call's limit.
TEST(StoppedByAnotherProgram, CtrlCStillEndsTheRun) {
  TempDir dir;
  Process run;
  pid_t group = 0;
  ASSERT_NO_FATAL_FAILURE(stop_the_device_check(dir.path(), 60, run, group));
  std::this_thread::sleep_for(500ms);
  const std::size_t typed_at = run.out.size();
  send(run, "\x03");
  // The shell answers: the program is gone, ended by the interrupt.
  const auto typed = Clock::now();
  send(run, "echo \"exit \"\"status=$?\"\r");
  ASSERT_TRUE(wait_for_output(run, "exit status=", 5s, typed_at)) << run.out;
  EXPECT_LE(Clock::now() - typed, 3s);
  EXPECT_NE(run.out.find("exit status=130", typed_at), std::string::npos) << run.out.substr(typed_at);
  EXPECT_TRUE(adb_processes(dir.path()).empty()) << "the stopped call outlived the run";
  kill(-group, SIGCONT);
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

// Ctrl+Z while another program holds the call stopped stops the program,
// whose limit pauses while it is stopped: the call, let go meanwhile, ends
// within its own limit, and fg long past that goes on with the run.
TEST(StoppedByAnotherProgram, CtrlZPausesTheLimit) {
  TempDir dir;
  Process run;
  pid_t group = 0;
  constexpr int limit = 3;
  ASSERT_NO_FATAL_FAILURE(stop_the_device_check(dir.path(), limit, run, group));
  std::this_thread::sleep_for(300ms);
  const std::size_t typed_at = run.out.size();
  send(run, "\x1a");
  ASSERT_TRUE(wait_for_output(run, "Stopped", 5s, typed_at)) << run.out.substr(typed_at);
  ASSERT_EQ(kill(-group, SIGCONT), 0);
  std::this_thread::sleep_for(std::chrono::seconds(limit + 1));
  send(run, "fg\r");
  ASSERT_NO_FATAL_FAILURE(answer_1_in_shell(run, false, typed_at));
  ASSERT_NO_FATAL_FAILURE(ends_done_in_shell(run, false, 60s));
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

// The user holds the terminal's output (Ctrl+S) while the phone's answer to
// a command is passed on, and lets it go (Ctrl+Q) past the call's limit: adb
// had ended long before, so the call is over, not silent, and the phone's
// words all reach the terminal.
TEST(HeldOutput, PastTheLimitIsNoSilentAdb) {
  TempDir dir;
  constexpr int limit = 2;
  // Every shell command takes half the limit.
  Launch launch = prepare(dir.path(), with_limit({O, phone("eeee", "slow 1\n")}, limit));
  launch.env.emplace_back("LANG=C.UTF-8");
  Process run = start_on_terminal(launch);
  ASSERT_TRUE(wait_for_output(run, press_enter, 20s)) << run.out;
  send(run, "\r");
  ASSERT_TRUE(wait_for_output(run, input_prompt, 20s)) << run.out;
  send(run, "1\r");
  const std::string log = dir.path() + "/adb.log";
  ASSERT_TRUE(logged(log, "shell pm disable-user com.miui.systemAdSolution", 20s)) << read_file(log);
  send(run, "\x13");
  std::this_thread::sleep_for(std::chrono::seconds(limit) + 1500ms);
  send(run, "\x11");
  ASSERT_TRUE(wait_for_exit(run, 30s)) << run.out;
  ASSERT_TRUE(WIFEXITED(run.wait_status)) << how_it_ended(run);
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 0) << run.out;
  EXPECT_NE(run.out.find(done_notice), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Package com.miui.systemAdSolution new state: disabled-user"), std::string::npos)
      << run.out;
  EXPECT_EQ(state_of(dir.path()).packages, "dddd");
  EXPECT_FALSE(state_of(dir.path()).folder);
}

// Some users' shells set tostop, so that a job in the background stops when
// it writes to the terminal. While a call has the keyboard the program's job
// is in the foreground all the same: what the program passes on from the
// phone never stops it.
TEST(Tostop, PassedOnOutputNeverStopsTheJob) {
  TempDir dir;
  Launch launch = prepare(dir.path(), e2e::Setup(O, phone()));
  const std::string program = launch.argv.front();
  Process run = start_interactive_shell(launch);
  ASSERT_TRUE(wait_for_output(run, "$ ", 20s)) << run.out;
  send(run, "/bin/stty tostop; " + program + "\r");
  ASSERT_NO_FATAL_FAILURE(answer_1_in_shell(run, false));
  ASSERT_NO_FATAL_FAILURE(ends_done_in_shell(run, false, 30s));
  EXPECT_EQ(run.out.find("Stopped"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Package com.miui.analytics new state: disabled-user"), std::string::npos) << run.out;
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

// With tostop and the output going on through tee, tee writes to the
// terminal all through the run: the calls never take the terminal from the
// job it is in, and nothing stops it.
TEST(Tostop, PipedOutputNeverStopsTheJob) {
  TempDir dir;
  Launch launch = prepare(dir.path(), e2e::Setup(O, phone()));
  const std::string program = launch.argv.front();
  Process run = start_interactive_shell(launch);
  ASSERT_TRUE(wait_for_output(run, "$ ", 20s)) << run.out;
  send(run, "/bin/stty tostop; " + program + " | /usr/bin/tee " + dir.path() + "/run.log\r");
  ASSERT_NO_FATAL_FAILURE(answer_1_in_shell(run, true));
  ASSERT_NO_FATAL_FAILURE(ends_done_in_shell(run, true, 30s, "${PIPESTATUS[0]}"));
  EXPECT_EQ(run.out.find("Stopped"), std::string::npos) << run.out;
  EXPECT_NE(read_file(dir.path() + "/run.log").find("Package com.miui.analytics new state: disabled-user"),
            std::string::npos);
  EXPECT_NE(read_file(dir.path() + "/run.log").find(to_gbk(done_notice)), std::string::npos);
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

// The system's shell cannot run (in a mount namespace of the run's own,
// /bin/sh is a device): every call fails to start after its child took the
// keyboard. The keyboard comes back to the program at once: the job never
// stops, the box names the shell, and Ctrl+C in the closing wait ends the
// program at once, the shell's prompt back.
TEST(NoShell, TheBoxNamesItAndTheKeyboardStaysWithTheJob) {
  if (!can_give_usb_tree()) GTEST_SKIP() << "a mount namespace of the run's own needs root";
  TempDir dir;
  Launch launch = prepare(dir.path(), e2e::Setup(O, phone(), false, Build::shipped));
  const std::string program = launch.argv.front();
  Process run = start_interactive_shell(launch);
  ASSERT_TRUE(wait_for_output(run, "$ ", 20s)) << run.out;
  send(run, "/usr/bin/unshare -m /bin/bash -c '/usr/bin/mount --bind /dev/null /bin/sh && exec " + program + "'\r");
  ASSERT_NO_FATAL_FAILURE(answer_1_in_shell(run, false));
  ASSERT_TRUE(wait_for_output(run, "程序将于30s自动结束", 20s)) << run.out;
  EXPECT_NE(run.out.find(reason_no_shell), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Stopped"), std::string::npos) << run.out;
  const std::size_t typed_at = run.out.size();
  send(run, "\x03");
  const auto typed = Clock::now();
  send(run, "echo \"exit \"\"status=$?\"\r");
  ASSERT_TRUE(wait_for_output(run, "exit status=", 5s, typed_at)) << run.out.substr(typed_at);
  EXPECT_LE(Clock::now() - typed, 3s);
  EXPECT_NE(run.out.find("exit status=130", typed_at), std::string::npos) << run.out.substr(typed_at);
  EXPECT_EQ(read_file(dir.path() + "/adb.log"), "") << "a call ran without a shell";
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Interrupt,
    testing::Values(InterruptCase{"optimiser_ctrl_c", O, "\x03", SIGINT},
                    InterruptCase{"restore_ctrl_c", R, "\x03", SIGINT},
                    InterruptCase{"optimiser_ctrl_backslash", O, "\x1c", SIGQUIT}),
    [](const testing::TestParamInfo<InterruptCase>& p) { return std::string(p.param.name); });
#endif

}  // namespace
}  // namespace e2e
