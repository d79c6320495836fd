// Calls on Linux: each in a process group of its own, so that the shell and
// whatever it started can be ended together; the terminal, when the program
// has one, hands that group the keyboard for the call, so that Ctrl+C and
// Ctrl+Z reach the call as they would from a shell.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

#include "system/calls/calls.hpp"
#include "system/calls/calls_rules.hpp"
#include "system/calls/pass_on.hpp"

namespace sys {

struct Call {
  int pid;
  int terminal;  // the terminal handed to the call, or -1
  int read_end;
  // A read of its output that the limit ended before the output's end: a
  // process still held it.
  bool read_cancelled;
  End unstarted;  // why it could not start, where it did not
};

namespace {

// The query now running: one at a time.
Call running_query{-1, -1, -1, false, End::not_started};

// The call now running, for the signal handlers; and whether the limit has
// reaped its shell and ended its group, whose id may then be another
// group's: nothing is sent to it any more.
volatile sig_atomic_t running_group = 0;
volatile sig_atomic_t group_reaped = 0;
volatile sig_atomic_t running_terminal = -1;
volatile sig_atomic_t running_limit = 0;
// Its output read to the end, so far; whether it is stopped now, by
// whatever stopped it.
volatile sig_atomic_t output_ended = 0;
volatile sig_atomic_t call_stopped = 0;

// What the limit found of the call when it came (see OutputAtLimit).
struct AtLimit {
  volatile sig_atomic_t came;
  volatile sig_atomic_t read_to_end;
  volatile sig_atomic_t job_running;
  // The interpreter had ended, and was waited for there, with this status.
  volatile sig_atomic_t ended;
  volatile sig_atomic_t status;
};
AtLimit at_limit{};

// The signals that end the program; a call must not outlive it.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Gives the terminal's keyboard to a process group. The program may be in
// the background by then, so the terminal's stop signal must not stop it.
void give_terminal(int terminal, pid_t to) {
  sigset_t block;
  sigset_t old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(terminal, to);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Gives the keyboard to the program's group or its call's only while one
// of the two has it: a program sent to the background (Ctrl+Z, then bg)
// must not take the keyboard from the shell, nor leave it to a group that
// is gone.
struct Job {
  pid_t program;  // the program's process group
  pid_t call;     // its call's
};

void hand_terminal(int terminal, pid_t to, Job job) {
  if (terminal < 0) return;
  const pid_t owner = tcgetpgrp(terminal);
  if (owner == job.program || owner == job.call) give_terminal(terminal, to);
}

// The limit: what the call's output and its processes were then, and the
// call ended with all it started. A call whose processes have all ended is
// not running, whether or not the program has waited for it yet (it may be
// held in a write to a terminal the user paused): an interpreter that has
// exited is waited for here, as the group counts it until then.
void on_alarm(int /*signal*/) {
  const int saved_errno = errno;
  at_limit.came = 1;
  const auto group = static_cast<pid_t>(running_group);
  if (group > 0) {
    at_limit.read_to_end = output_ended;
    int status = 0;
    if (waitpid(group, &status, WNOHANG) == group) {
      at_limit.status = status;
      at_limit.ended = 1;
    }
    at_limit.job_running = kill(-group, 0) == 0 ? 1 : 0;
    kill(-group, SIGKILL);
    if (at_limit.ended != 0) group_reaped = 1;
  }
  errno = saved_errno;
}

// The call's group, where signals may still be sent to it: 0 once the limit
// reaped its shell.
pid_t live_group() { return group_reaped != 0 ? 0 : static_cast<pid_t>(running_group); }

// The terminal that is the program's, where it is in its foreground; -1
// where there is none.
int foreground_terminal() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp()) return fd;
  }
  return -1;
}

// The terminal a call gets, where the program has one in its foreground and
// its own output goes there. Where its output goes on elsewhere (| tee, a
// file) the job's other programs write to the terminal, and a call that
// held it would put them in the background, where tostop stops them.
int terminal_to_lend() { return isatty(STDOUT_FILENO) == 1 ? foreground_terminal() : -1; }

// Whether the call was stopped by the terminal: Ctrl+Z, or a call in the
// background that read or wrote it. Another program's SIGSTOP is not.
bool stopped_by_terminal(int signal) {
  const bool on_terminal = isatty(STDIN_FILENO) == 1 || isatty(STDOUT_FILENO) == 1 ||
                           isatty(STDERR_FILENO) == 1;
  return on_terminal && (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU);
}

// A call the terminal stopped stops the whole job the program is in (the
// rest of a pipeline too), as the terminal's own stop would, so that its
// shell sees it stopped; when the job goes on again the call does too, with
// its limit counted afresh, as the time it was stopped was the user's. The
// call gets the keyboard where the job is in the foreground by then (fg),
// whether or not it was as the call started; sent on in the background
// (bg), the program leaves the keyboard to the shell.
void stop_the_job_with(const Job& job) {
  alarm(0);
  hand_terminal(running_terminal, job.program, job);
  kill(-job.program, SIGTSTP);
  const int terminal = terminal_to_lend();
  running_terminal = terminal;
  hand_terminal(terminal, job.call, job);
  kill(-job.call, SIGCONT);
  if (at_limit.came == 0) alarm(static_cast<unsigned>(running_limit));
}

// A call stopped by another program stops alone: the program waits for it
// within its limit, and has the keyboard back meanwhile, so that Ctrl+C and
// Ctrl+Z reach it.
void take_the_keyboard_back(const Job& job) { hand_terminal(running_terminal, job.program, job); }

// A call that goes on has the keyboard again.
void give_the_keyboard_back(const Job& job) { hand_terminal(running_terminal, job.call, job); }

void on_child(int /*signal*/) {
  const int saved_errno = errno;
  const pid_t group = live_group();
  const Job job{getpgrp(), group};
  siginfo_t changed{};
  if (group > 0 && waitid(P_PID, static_cast<id_t>(group), &changed, WSTOPPED | WCONTINUED | WNOHANG) == 0 &&
      changed.si_pid == group) {
    call_stopped = changed.si_code == CLD_CONTINUED ? 0 : 1;
    if (changed.si_code == CLD_CONTINUED) {
      give_the_keyboard_back(job);
    } else if (!stopped_by_terminal(changed.si_status)) {
      take_the_keyboard_back(job);
    } else {
      stop_the_job_with(job);
    }
  }
  errno = saved_errno;
}

void handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The signal's own default action on the program, from within its handler:
// it ends the program, or stops it until the job goes on.
void act_by_default(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t this_one;
  sigemptyset(&this_one);
  sigaddset(&this_one, signal);
  sigprocmask(SIG_UNBLOCK, &this_one, nullptr);
  raise(signal);
}

// Ctrl+Z that reaches the program itself: while it has the keyboard (its
// call stopped by another program) or holds it with the call (its output
// going on elsewhere). The time it is stopped is the user's, not adb's: the
// limit pauses, and counts afresh when the job goes on, as for a call the
// terminal stopped; a running call stops and goes on with the program. A
// call stopped otherwise is left as it is.
void on_terminal_stop(int signal) {
  const int saved_errno = errno;
  const pid_t group = live_group();
  const bool timing = group > 0 && at_limit.came == 0;
  const bool stops_call = group > 0 && call_stopped == 0;
  if (timing) alarm(0);
  if (stops_call) kill(-group, SIGSTOP);
  act_by_default(signal);
  // The job goes on.
  handle(signal, on_terminal_stop, SA_RESTART);
  if (stops_call && live_group() == group) kill(-group, SIGCONT);
  if (timing && live_group() == group && at_limit.came == 0) alarm(static_cast<unsigned>(running_limit));
  errno = saved_errno;
}

// A signal that ends the program ends the call it runs first, then the
// program, by that signal's own default action.
void on_ending(int signal) {
  if (live_group() > 0) kill(-live_group(), SIGKILL);
  act_by_default(signal);
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // No SA_RESTART: the alarm must end a wait for the call's output.
  handle(SIGALRM, on_alarm, 0);
  handle(SIGCHLD, on_child, SA_RESTART);
  // A launcher may leave signals blocked that the limit and the calls
  // rely on.
  sigset_t relied_on;
  sigemptyset(&relied_on);
  sigaddset(&relied_on, SIGALRM);
  sigaddset(&relied_on, SIGCHLD);
  for (const int signal : ending_signals) sigaddset(&relied_on, signal);
  sigprocmask(SIG_UNBLOCK, &relied_on, nullptr);
  // A signal the program's caller ignores (nohup's SIGHUP, a background
  // job's SIGINT, a launcher's SIGTSTP) stays ignored.
  const auto unless_ignored = [](int signal, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) handle(signal, handler, flags);
  };
  for (const int signal : ending_signals) unless_ignored(signal, on_ending, 0);
  // Restarted: a read of the user's answer must not end for it.
  unless_ignored(SIGTSTP, on_terminal_stop, SA_RESTART);
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : ending_signals) sigaddset(&set, signal);
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGALRM);
  sigaddset(&set, SIGTSTP);
  return set;
}

// Returns the set of those signals of handled that the program catches with
// a handler of its own, for the call's shell to start with at their
// default. Those its caller left ignored, or at their default, are not in
// it: they stay as they are in the call as in the program.
sigset_t with_handlers(const sigset_t& handled) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (sigismember(&handled, signal) == 1 && sigaction(signal, nullptr, &current) == 0 &&
        current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL) {
      sigaddset(&set, signal);
    }
  }
  return set;
}

// Whether a spawn failed for want of the interpreter itself (missing, not
// runnable, not a program), rather than of a process, a file or memory.
bool interpreter_cannot_run(int error) {
  return error == ENOENT || error == EACCES || error == ENOEXEC || error == ENOTDIR || error == ELOOP ||
         error == EPERM || error == EISDIR || error == ETXTBSY || error == ELIBBAD || error == ENAMETOOLONG;
}

// A child whose exec failed took the keyboard first, into a group that is
// gone with it: the terminal goes back to the program's group at once, so
// that its reads of the keyboard and the user's Ctrl+C reach it. A group
// that still runs there (the shell, the program sent to the background
// meanwhile) keeps it.
void take_back_from_a_group_gone(int terminal) {
  if (terminal < 0) return;
  const pid_t owner = tcgetpgrp(terminal);
  if (owner > 0 && owner != getpgrp() && kill(-owner, 0) != 0 && errno == ESRCH) give_terminal(terminal, getpgrp());
}

// Starts "sh -c line" as the C library's system() starts its shell, sharing
// the program's memory until sh runs (nothing of the program runs in the
// child: every signal the program handles is at its default there, the
// mask as it was): in its own process group, that group given the terminal
// where the program lends it, standard output on out where it is not -1.
// Then arms the limit.
Call start(unsigned limit_s, const char* line, int out) {
  install_handlers();
  // No handler may see the call half started; and the terminal is chosen
  // only then, so that a Ctrl+Z, held until the call has started, cannot
  // send the program to the background between the choice and the child's
  // taking the keyboard.
  const sigset_t handled = handled_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &handled, &old);
  Call call{-1, terminal_to_lend(), -1, false, End::not_started};
  at_limit = AtLimit{};
  group_reaped = 0;
  output_ended = 0;
  call_stopped = 0;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &old);
  const sigset_t defaults = with_handlers(handled);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, flags);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child takes the keyboard itself, in its new group, before sh runs:
  // a call that reads the terminal at once finds it its own.
  if (call.terminal >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions, call.terminal);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  // A call not lent the terminal, while the program's output goes
  // elsewhere, reads nothing typed, which the program's job has, and its
  // words reach the terminal even under tostop: it ignores SIGTTOU, as the
  // program does while it starts it.
  const bool off_the_terminal = isatty(STDOUT_FILENO) != 1;
  if (off_the_terminal && isatty(STDIN_FILENO) == 1) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction kept {};
  if (off_the_terminal) sigaction(SIGTTOU, &ignore, &kept);
  char shell[] = "sh";
  char run[] = "-c";
  char* const argv[] = {shell, run, const_cast<char*>(line), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  if (off_the_terminal) sigaction(SIGTTOU, &kept, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed == 0) {
    call.pid = pid;
    running_group = pid;
    running_terminal = call.terminal;
    running_limit = static_cast<sig_atomic_t>(limit_s);
    alarm(limit_s);
  } else {
    call.unstarted = interpreter_cannot_run(failed) ? End::no_interpreter : End::not_started;
    take_back_from_a_group_gone(call.terminal);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return call;
}

// A user who stops a call with Ctrl+C (or Ctrl+\) stops the run, as in a
// shell: the program then dies of the same signal, so that its own caller
// sees it stopped, and nothing more is run or written.
void stop_if_interrupted(int status) {
  if (!WIFSIGNALED(status)) return;
  const int signal = WTERMSIG(status);
  if (signal != SIGINT && signal != SIGQUIT) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

Outcome finish(const Call& call) {
  if (call.pid < 0) return {call.unstarted, 0};
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(call.pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  alarm(0);
  // The limit may have waited for it already.
  if (waited < 0 && at_limit.ended != 0) {
    waited = call.pid;
    status = at_limit.status;
  }
  // The terminal the call has now, which a stop may have changed.
  const sigset_t handled = handled_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &handled, &old);
  const int terminal = running_terminal;
  const bool reaped = group_reaped != 0;
  running_group = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  hand_terminal(terminal, getpgrp(), {getpgrp(), call.pid});
  // An alarm that comes after the interpreter has exited, and after its
  // output was read to the end, is late for a call that is over.
  const bool exited = waited == call.pid && WIFEXITED(status);
  const bool limit_came = at_limit.came != 0;
  const bool cut = limit_came && output_cut({.read_to_end = at_limit.read_to_end != 0,
                                             .job_running = at_limit.job_running != 0,
                                             .read_cancelled = call.read_cancelled});
  if (past_its_limit(limit_came, exited, cut)) {
    // Whatever of the group outlived the shell goes with it, unless the
    // limit ended the group as it reaped the shell.
    if (!reaped) kill(-call.pid, SIGKILL);
    return {End::past_limit, 0};
  }
  if (waited < 0) return {End::exited, -1};
  stop_if_interrupted(status);
  // As a shell reports a command that died of a signal.
  return {End::exited, exited ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

// The query's output, read within the call's limit: whoever holds the pipe
// open, the read ends when the limit does. The alarm is let through only
// while the read waits, so that it cannot come just before the wait. Past
// the limit what the output holds is still read, and its end, where every
// writer has gone; a read that would wait for more is cancelled.
ssize_t read_within_limit(void* cookie, char* buffer, std::size_t size) {
  Call& call = *static_cast<Call*>(cookie);
  sigset_t alarm_signal;
  sigemptyset(&alarm_signal);
  sigaddset(&alarm_signal, SIGALRM);
  sigset_t old;
  sigprocmask(SIG_BLOCK, &alarm_signal, &old);
  sigset_t waiting = old;
  sigdelset(&waiting, SIGALRM);
  const timespec no_wait{0, 0};
  ssize_t result = -1;
  for (;;) {
    pollfd ready{call.read_end, POLLIN, 0};
    const int polled = ppoll(&ready, 1, at_limit.came != 0 ? &no_wait : nullptr, &waiting);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) call.read_cancelled = true;
    if (polled <= 0) break;
    result = read(call.read_end, buffer, size);
    if (result == 0) output_ended = 1;
    if (result >= 0 || errno != EINTR) break;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return result;
}

int close_read_end(void* cookie) { return close(static_cast<Call*>(cookie)->read_end); }

}  // namespace

// While the call has the terminal the program's job is in the foreground
// all the same: its write must not stop the job, whatever tostop says. A
// blocked SIGTTOU lets the write through. A write a signal interrupts (the
// limit, while the user holds the terminal's output with Ctrl+S) goes on
// from where it stopped: the phone's words are not dropped.
void pass_on(const char* bytes, std::size_t size) {
  const auto group = static_cast<pid_t>(running_group);
  const bool lent = group > 0 && isatty(STDOUT_FILENO) == 1 && tcgetpgrp(STDOUT_FILENO) == group;
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTTOU);
  sigset_t old;
  if (lent) sigprocmask(SIG_BLOCK, &stop, &old);
  std::fflush(stdout);
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = write(STDOUT_FILENO, bytes + done, size - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written == 0 || errno != EINTR) {
      break;
    }
  }
  if (lent) sigprocmask(SIG_SETMASK, &old, nullptr);
}

Outcome run_command(const char* line, unsigned limit_s) { return finish(start(limit_s, line, -1)); }

void open_query(const char* line, unsigned limit_s, Query& query, bool /*as_bytes*/) {
  query.output = nullptr;
  query.call = &running_query;
  query.unstarted = End::not_started;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  running_query = start(limit_s, line, fds[1]);
  close(fds[1]);
  running_query.read_end = fds[0];
  if (running_query.pid >= 0) {
    const cookie_io_functions_t reads{read_within_limit, nullptr, nullptr, close_read_end};
    query.output = fopencookie(&running_query, "r", reads);
  }
  if (query.output == nullptr) {
    close(fds[0]);
    query.unstarted = running_query.unstarted;
    finish(running_query);
  }
}

Outcome close_query(Query& query) {
  std::fclose(query.output);
  query.output = nullptr;
  return finish(*query.call);
}

}  // namespace sys
