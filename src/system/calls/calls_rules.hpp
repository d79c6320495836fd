// The rules by which a call is judged, kept apart from the platforms' calls
// so that tables can hold them.
#pragma once

#ifndef _WIN32
#include <csignal>
#endif

namespace sys {

// Windows' exception codes, the exit status of a process that an exception
// no one handled ended: an access violation, an illegal instruction, a stack
// overflow, heap corruption, the C runtime's fail-fast, and their kind. Not
// the loader's failures, with which an exe that cannot be loaded ends, nor
// Ctrl+C's.
constexpr bool is_exception_code(unsigned code) {
  switch (code) {
    case 0x80000002U:  // datatype misalignment
    case 0x80000003U:  // breakpoint
    case 0xC0000005U:  // access violation
    case 0xC0000006U:  // in-page error
    case 0xC000001DU:  // illegal instruction
    case 0xC0000025U:  // noncontinuable exception
    case 0xC0000026U:  // invalid disposition
    case 0xC000008CU:  // array bounds exceeded
    case 0xC000008DU:  // floating-point denormal operand
    case 0xC000008EU:  // floating-point division by zero
    case 0xC000008FU:  // floating-point inexact result
    case 0xC0000090U:  // floating-point invalid operation
    case 0xC0000091U:  // floating-point overflow
    case 0xC0000092U:  // floating-point stack check
    case 0xC0000093U:  // floating-point underflow
    case 0xC0000094U:  // integer division by zero
    case 0xC0000095U:  // integer overflow
    case 0xC0000096U:  // privileged instruction
    case 0xC00000FDU:  // stack overflow
    case 0xC0000374U:  // heap corruption
    case 0xC0000409U:  // stack buffer overrun: the fail-fast
    case 0xC0000417U:  // invalid C runtime parameter
    case 0xC0000420U:  // assertion failure
    case 0xE06D7363U:  // a C++ exception no one caught
      return true;
    default:
      return false;
  }
}

#ifndef _WIN32
// The signals of a process's own fault, which the shell reports as 128 and
// the signal.
constexpr bool is_fault_signal(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT ||
         signal == SIGTRAP || signal == SIGSYS;
}
#endif

// Whether a command's exit status says it crashed: an exception on Windows,
// a fault's signal elsewhere.
constexpr bool crashed(int status) {
#ifdef _WIN32
  return is_exception_code(static_cast<unsigned>(status));
#else
  return status > 128 && is_fault_signal(status - 128);
#endif
}

// Whether a call ran past its limit: its output was cut there, or the limit
// came while its process still ran. One whose process had exited by itself
// when the limit came is judged by its exit status, whatever the status.
constexpr bool past_its_limit(bool limit_came, bool exited_first, bool output_cut) {
  return output_cut || (limit_came && !exited_first);
}

// What the program knows of a query's output when its limit comes, learnt
// without touching the output's handle: on Windows a call on a synchronous
// pipe waits for the read another thread has pending on it.
struct OutputAtLimit {
  bool read_to_end;     // the reader had reached the output's end
  bool job_running;     // a process of the call's job still ran
  bool read_cancelled;  // a read of the output was cancelled once the call
                        // was ended: a process outside the job held it open
};

// Output that a process still held open at the limit is cut; output whose
// every writer had gone is whole, however far it was read. A cancelled write
// of passed-on output to the console is no read, and is written again.
constexpr bool output_cut(const OutputAtLimit& at_limit) {
  return !at_limit.read_to_end && (at_limit.job_running || at_limit.read_cancelled);
}

// A handle of Windows 7's console: a pseudo-handle, its low two bits set,
// of a character file. No handle list may hold one.
constexpr bool is_console_pseudo_handle(unsigned long long value, bool character_file) {
  return (value & 3U) == 3U && character_file;
}

}  // namespace sys
