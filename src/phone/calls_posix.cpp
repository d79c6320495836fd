// Calls on POSIX: each in a process group of its own, so that the shell and
// whatever it started can be ended together; the terminal, when the program
// has one, hands that group the keyboard for the call, so that Ctrl+C
// reaches the call as it would from a shell.
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "phone/calls.hpp"

namespace phone::platform {
namespace {

// The call now running, for the alarm that ends it.
volatile sig_atomic_t running_group = 0;
volatile sig_atomic_t timed_out = 0;

void on_alarm(int /*signal*/) {
  timed_out = 1;
  if (running_group > 0) kill(-static_cast<pid_t>(running_group), SIGKILL);
}

// The terminal that is the program's, where it is in its foreground; -1
// where there is none.
int foreground_terminal() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp()) return fd;
  }
  return -1;
}

// Gives the terminal's keyboard to a process group. The program may be in
// the background by then, so the terminal's stop signal must not stop it.
void hand_terminal(int terminal, pid_t group) {
  if (terminal < 0) return;
  sigset_t block;
  sigset_t old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(terminal, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

struct Call {
  pid_t pid = -1;
  int terminal = -1;
};

Call query_call;

// Starts "sh -c line" in its own process group, standard output on out
// where it is not -1, and arms the limit.
Call start(unsigned limit_s, const char* line, int out) {
  Call call;
  call.terminal = foreground_terminal();
  timed_out = 0;
  const pid_t pid = fork();
  if (pid < 0) return call;
  if (pid == 0) {
    setpgid(0, 0);
    hand_terminal(call.terminal, getpid());
    if (out >= 0) dup2(out, STDOUT_FILENO);
    execl("/bin/sh", "sh", "-c", line, static_cast<char*>(nullptr));
    _exit(127);
  }
  // Both sides set the group and the terminal, whichever runs first.
  setpgid(pid, pid);
  hand_terminal(call.terminal, pid);
  call.pid = pid;
  struct sigaction action {};
  action.sa_handler = on_alarm;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read of the output that the alarm interrupts ends.
  sigaction(SIGALRM, &action, nullptr);
  running_group = pid;
  alarm(limit_s);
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

int finish(const Call& call) {
  if (call.pid < 0) return -1;
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(call.pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  alarm(0);
  running_group = 0;
  hand_terminal(call.terminal, getpgrp());
  if (timed_out != 0) {
    // Whatever of the group outlived the shell goes with it.
    kill(-call.pid, SIGKILL);
    return ended;
  }
  if (waited < 0) return -1;
  stop_if_interrupted(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_command(const char* line, unsigned limit_s) {
  return finish(start(limit_s, line, -1));
}

std::FILE* open_query(const char* line, unsigned limit_s) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  query_call = start(limit_s, line, fds[1]);
  close(fds[1]);
  std::FILE* output = query_call.pid < 0 ? nullptr : fdopen(fds[0], "r");
  if (output == nullptr) {
    close(fds[0]);
    finish(query_call);
  }
  return output;
}

int close_query(std::FILE* query) {
  std::fclose(query);
  return finish(query_call);
}

}  // namespace phone::platform
