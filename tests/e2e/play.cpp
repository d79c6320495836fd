#include "e2e/play.hpp"

#include <filesystem>
#include <thread>

#include "e2e/support.hpp"
#include "e2e/target.hpp"

namespace e2e {

using namespace std::chrono_literals;

// The closing notice is on the console for the whole closing wait, and then
// the program ends: 30 s for a shipped exe, a thirtieth of that for a twin.
// A loaded machine may read the notice late, by up to a second (half the
// twin's wait), and see the exit late.
testing::AssertionResult held_for_the_closing_wait(const Process& run, std::size_t notice_end,
                                                   Build build) {
  const Seconds wait = build == Build::shipped ? Seconds(30) : Seconds(1);
  const Seconds late = build == Build::shipped ? Seconds(1) : Seconds(0.5);
  const Seconds held = run.exited_at - arrival_of(run, notice_end);
  if (held >= wait - late && held <= wait + Seconds(5)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the closing notice was on the console " << held.count()
                                     << " s before the exit, not " << wait.count() << " s";
}

// Types each step once its prompt has arrived, then waits for the exit.
testing::AssertionResult play(const std::vector<Step>& steps, Process& run,
                              Clock::time_point& last_typed) {
  last_typed = Clock::now();
  for (const Step& step : steps) {
    // A prompt that is not on the console yet means the program is waiting
    // behind text it never flushed.
    if (!wait_for_output(run, to_gbk(step.shown), 20s)) {
      return testing::AssertionFailure()
             << "never showed " << step.shown << "; output so far:\n" << run.out;
    }
    if (step.typed == nullptr) {
      close_input(run);
    } else {
      send(run, console_text(step.typed));
    }
    last_typed = Clock::now();
  }
  if (!wait_for_exit(run, 90s)) {
    return testing::AssertionFailure() << "still running; output:\n" << run.out;
  }
  return testing::AssertionSuccess();
}

// Starts the program as set up in dir and plays the steps to its exit.
testing::AssertionResult run_through(const std::string& dir, const Setup& setup,
                                     const std::vector<Step>& steps, Process& run,
                                     Clock::time_point& last_typed) {
  run = start(prepare(dir, setup));
  return play(steps, run, last_typed);
}

testing::AssertionResult holds_windows_rules(const std::string& dir) {
  const std::string faults = trace_faults(dir);
  if (faults.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "Windows would hold these calls:\n" << faults;
}

std::string own_path() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// How a program that showed less than expected ended, for the failure's
// message: a terminal run that ends before its first prompt says nothing
// else.
std::string how_it_ended(Process& run) {
  if (!run.exited) wait_for_exit(run, 2s);
  if (!run.exited) return "still running";
  if (WIFSIGNALED(run.wait_status)) return "killed by signal " + std::to_string(WTERMSIG(run.wait_status));
  return "exit status " + std::to_string(WEXITSTATUS(run.wait_status));
}

// Types on a terminal once the program has settled at its prompt, and again
// if the program shows no sign of having read it: input typed while Wine
// sets up the terminal is lost. A repeated Enter or answer does no harm, as
// the answer read skips blank lines and the program ends after the answer.
bool type_until(Process& run, const std::string& keys, const std::string& then_shown) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::this_thread::sleep_for(terminal_settle * (attempt + 1));
    send(run, keys);
    if (then_shown.empty() ? wait_for_exit(run, 3s) : wait_for_output(run, then_shown, 3s)) {
      return true;
    }
  }
  return false;
}

}  // namespace e2e
