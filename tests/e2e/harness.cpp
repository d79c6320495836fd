#include "e2e/harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace e2e {
namespace {

void make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (const std::string& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

bool reap(Process& run, int flags) {
  if (run.exited) return true;
  const pid_t r = wait4(run.pid, &run.wait_status, flags, &run.usage);
  if (r != run.pid) return false;
  run.exited = true;
  run.exited_at = Clock::now();
  return true;
}

// Waits up to the given time for output or for the program's exit, and
// takes whatever of either has come.
void pump(Process& run, std::chrono::milliseconds timeout) {
  pollfd fds[3] = {{run.out_fd, POLLIN, 0}, {run.err_fd, POLLIN, 0}, {run.exit_fd, POLLIN, 0}};
  const int ready = poll(fds, 3, static_cast<int>(timeout.count()));
  if (ready <= 0) return;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    int& fd = i == 0 ? run.out_fd : run.err_fd;
    std::string& text = i == 0 ? run.out : run.err;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      close_fd(fd);
      continue;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (i == 0) run.arrivals.emplace_back(run.out.size(), Clock::now());
  }
  if (fds[2].fd >= 0 && (fds[2].revents & POLLIN) != 0 && reap(run, WNOHANG)) {
    close_fd(run.exit_fd);
  }
}

std::chrono::milliseconds left_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// In a mount namespace of the calling process's own, the tree stands where
// the program reads the machine's USB devices: a tmpfs over /sys/bus, so
// that nothing of the machine's own shows through.
bool mount_usb_tree(const std::string& tree) {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/sys/bus", "tmpfs", 0, nullptr) == 0 && mkdir("/sys/bus/usb", 0755) == 0 &&
         mkdir("/sys/bus/usb/devices", 0755) == 0 &&
         mount(tree.c_str(), "/sys/bus/usb/devices", nullptr, MS_BIND, nullptr) == 0;
}

// In a child about to start the program: the system's trace on descriptor 2,
// and what descriptor 2 held, the program's standard error, on 3.
void split_errors(const std::string& system_trace) {
  if (dup2(STDERR_FILENO, 3) != 3) _exit(124);
  const int trace = open(system_trace.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (trace < 0 || dup2(trace, STDERR_FILENO) != STDERR_FILENO) _exit(124);
}

}  // namespace

bool can_give_usb_tree() {
  static const bool can = [] {
    const pid_t probe = fork();
    if (probe == 0) _exit(mount_usb_tree("/tmp") ? 0 : 1);
    int status = 0;
    return probe > 0 && waitpid(probe, &status, 0) == probe && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }();
  return can;
}

Process start(const Launch& launch) {
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  std::vector<char*> argv = c_strings(launch.argv);
  std::vector<char*> envp = c_strings(launch.env);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    if (!launch.system_trace.empty()) split_errors(launch.system_trace);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : launch.blocked) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    if (!launch.usb_tree.empty() && !mount_usb_tree(launch.usb_tree)) _exit(125);
    if (chdir(launch.cwd.c_str()) != 0) _exit(126);
    // Limited as a shell's ulimit -n limits it, the program holds its
    // standard streams alone, as a shell starts it; what the test's own
    // launcher left open would take the files the limit leaves.
    if (launch.open_files != 0) {
      const rlimit open_files{launch.open_files, launch.open_files};
      const unsigned first_not_standard = launch.system_trace.empty() ? 3U : 4U;
      if (close_range(first_not_standard, ~0U, 0) != 0 || setrlimit(RLIMIT_NOFILE, &open_files) != 0) _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Process run;
  run.pid = pid;
  run.in_fd = in[1];
  run.out_fd = out[0];
  run.err_fd = err[0];
  run.exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return run;
}

Process start_on_terminal(const Launch& launch) {
  std::vector<char*> argv = c_strings(launch.argv);
  std::vector<char*> envp = c_strings(launch.env);
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 200;  // no text wraps
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (!launch.system_trace.empty()) split_errors(launch.system_trace);
    if (chdir(launch.cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  fcntl(terminal, F_SETFD, FD_CLOEXEC);
  Process run;
  run.pid = pid;
  run.in_fd = dup(terminal);
  run.out_fd = terminal;
  run.exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return run;
}

bool wait_for_output(Process& run, const std::string& text, std::chrono::milliseconds timeout,
                     std::size_t from) {
  const auto deadline = Clock::now() + timeout;
  while (run.out.size() < from || run.out.find(text, from) == std::string::npos) {
    if (run.out_fd < 0 || Clock::now() >= deadline) return false;
    pump(run, left_until(deadline));
  }
  return true;
}

void send(Process& run, const std::string& input) {
  // A program that has already gone may have closed its end: not our fault
  // here, the exit checks will tell.
  signal(SIGPIPE, SIG_IGN);
  std::size_t done = 0;
  while (run.in_fd >= 0 && done < input.size()) {
    const ssize_t n = write(run.in_fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void close_input(Process& run) { close_fd(run.in_fd); }

bool wait_for_exit(Process& run, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!reap(run, WNOHANG)) {
    if (Clock::now() >= deadline) {
      stop(run);
      return false;
    }
    // Without a pidfd (an old kernel) only short slices notice the exit in
    // good time: the exit itself is what some tests time.
    pump(run, run.exit_fd >= 0 ? left_until(deadline)
                               : std::min(left_until(deadline), std::chrono::milliseconds(1)));
  }
  // Whatever is still in the pipes; a helper process that outlives the
  // program may hold them open, so this drain is short.
  const auto drained = std::min(deadline, Clock::now() + std::chrono::seconds(2));
  while ((run.out_fd >= 0 || run.err_fd >= 0) && Clock::now() < drained) {
    pump(run, left_until(drained));
  }
  close_input(run);
  close_fd(run.exit_fd);
  return true;
}

Clock::time_point arrival_of(const Process& run, std::size_t length) {
  for (const auto& [size, when] : run.arrivals) {
    if (size >= length) return when;
  }
  return Clock::time_point::max();
}

void stop(Process& run) {
  if (!run.exited && run.pid > 0) {
    kill(run.pid, SIGKILL);
    reap(run, 0);
  }
  close_fd(run.in_fd);
  close_fd(run.out_fd);
  close_fd(run.err_fd);
  close_fd(run.exit_fd);
}

}  // namespace e2e
