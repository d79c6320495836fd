// Runs a program with its standard streams on pipes, the way a person at a
// console meets it: the test sees output as it arrives and types only after
// the text that asks for input is there.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;

struct Launch {
  std::vector<std::string> argv;  // argv[0] is a path, not looked up on PATH
  std::string cwd;
  std::vector<std::string> env;  // the whole environment, NAME=value
  // Signals the program starts with blocked, as a launcher may leave them.
  std::vector<int> blocked{};
  // A folder the program sees as /sys/bus/usb/devices, in a mount namespace
  // of its own (root only); empty leaves the machine's.
  std::string usb_tree{};
  // The most files the program may hold open, as a shell's ulimit -n sets
  // it; 0 leaves the test's.
  rlim_t open_files = 0;
  // A file for what the system that runs the program writes of it on the
  // Unix standard error of each of its processes (Wine's trace), appended
  // to. The program's own standard error then comes on descriptor 3, for a
  // launcher to hand on; empty: the program writes to descriptor 2.
  std::string system_trace{};
};

// Whether a program can be given a USB tree of its own here.
bool can_give_usb_tree();

struct Process {
  pid_t pid = -1;
  int in_fd = -1;
  int out_fd = -1;
  int err_fd = -1;
  int exit_fd = -1;  // a pidfd: readable once the program has exited
  std::string out;
  std::string err;
  // When the standard output reached each length, to time the waits.
  std::vector<std::pair<std::size_t, Clock::time_point>> arrivals;
  bool exited = false;
  int wait_status = 0;
  rusage usage{};  // the program's and the commands' it ran, once it has exited
  Clock::time_point exited_at;
};

Process start(const Launch& launch);

// The same on a pseudo-terminal, as a person at a terminal would run it:
// standard input, output and error all on the terminal, 200 columns wide.
// What the terminal shows arrives as output; typing goes in as input.
Process start_on_terminal(const Launch& launch);

// Reads output until it contains text, from the given length of it on;
// false if the time runs out or the program closes its output first.
bool wait_for_output(Process& run, const std::string& text, std::chrono::milliseconds timeout,
                     std::size_t from = 0);

void send(Process& run, const std::string& input);
void close_input(Process& run);

// Reads all output until the program exits; false (and the program is
// killed) if it is still running when the time runs out.
bool wait_for_exit(Process& run, std::chrono::milliseconds timeout);

// When the standard output first held at least length bytes.
Clock::time_point arrival_of(const Process& run, std::size_t length);

// Ends a program that is still running and releases the pipes.
void stop(Process& run);

}  // namespace e2e
