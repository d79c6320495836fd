// Playing a run as a person would, and what the cases check of its timing.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "e2e/scenario.hpp"

namespace e2e {

using Seconds = std::chrono::duration<double>;

// The closing notice is on the console for the whole closing wait, and then
// the program ends: 30 s for a shipped exe, a thirtieth of that for a twin.
testing::AssertionResult held_for_the_closing_wait(const Process& run, std::size_t notice_end, Build build);

// Types each step once its prompt has arrived, then waits for the exit.
testing::AssertionResult play(const std::vector<Step>& steps, Process& run, Clock::time_point& last_typed);

// Starts the program as set up in dir and plays the steps to its exit.
testing::AssertionResult run_through(const std::string& dir, const Setup& setup, const std::vector<Step>& steps,
                                     Process& run, Clock::time_point& last_typed);

// Nothing in the system's trace of the runs prepared in dir that Windows
// would hold (see trace_faults); the checker's words where there is.
testing::AssertionResult holds_windows_rules(const std::string& dir);

// A listener on a loopback port of the test's own, closed with the test.
class PortTaken {
 public:
  PortTaken() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof loopback;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&loopback), size) != 0 ||
        listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&loopback), &size) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(loopback.sin_port);
  }
  ~PortTaken() { close(fd_); }
  PortTaken(const PortTaken&) = delete;
  PortTaken& operator=(const PortTaken&) = delete;
  unsigned port() const { return port_; }
  int fd() const { return fd_; }
  // Wakes whatever waits to accept on it.
  void stop() const { shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_ = -1;
  unsigned port_ = 0;
};

// The test's own executable, which holds a PortTaken's port.
std::string own_path();

// How a program that showed less than expected ended, for a failure's
// message.
std::string how_it_ended(Process& run);

// Types on a terminal once the program has settled at its prompt, and again
// if it shows no sign of having read it.
bool type_until(Process& run, const std::string& keys, const std::string& then_shown);

}  // namespace e2e
