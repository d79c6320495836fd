// The rules by which a call is judged, kept apart from the platforms' calls
// so that tables can hold them.
#pragma once

#include <algorithm>
#include <iterator>

#ifndef _WIN32
#include <csignal>
#endif

namespace sys {

// What an exit status says of how the command ended, where it says more
// than the command's own word.
enum class StatusMeaning {
  own,                  // the command's own status, whatever its value
  crash,                // it crashed: an exception no one handled, or a
                        // fault's signal
  not_loaded,           // Windows' loader could not load its exe: a DLL not
                        // found, a bad image, a DLL whose start failed
  entry_point_missing,  // the loader found no entry point the exe imports:
                        // built for a later Windows, or a DLL of another
                        // release beside it
};

struct StatusCode {
  unsigned code;
  StatusMeaning meaning;
};

// Windows' own status codes, each once: the exit status of a process that
// an exception no one handled ended, or that the loader refused. Not
// Ctrl+C's (0xC000013A), which is the user's.
inline constexpr StatusCode windows_status_codes[] = {
    {0x80000002U, StatusMeaning::crash},  // datatype misalignment
    {0x80000003U, StatusMeaning::crash},  // breakpoint
    {0xC0000005U, StatusMeaning::crash},  // access violation
    {0xC0000006U, StatusMeaning::crash},  // in-page error
    {0xC000001DU, StatusMeaning::crash},  // illegal instruction
    {0xC0000025U, StatusMeaning::crash},  // noncontinuable exception
    {0xC0000026U, StatusMeaning::crash},  // invalid disposition
    {0xC000008CU, StatusMeaning::crash},  // array bounds exceeded
    {0xC000008DU, StatusMeaning::crash},  // floating-point denormal operand
    {0xC000008EU, StatusMeaning::crash},  // floating-point division by zero
    {0xC000008FU, StatusMeaning::crash},  // floating-point inexact result
    {0xC0000090U, StatusMeaning::crash},  // floating-point invalid operation
    {0xC0000091U, StatusMeaning::crash},  // floating-point overflow
    {0xC0000092U, StatusMeaning::crash},  // floating-point stack check
    {0xC0000093U, StatusMeaning::crash},  // floating-point underflow
    {0xC0000094U, StatusMeaning::crash},  // integer division by zero
    {0xC0000095U, StatusMeaning::crash},  // integer overflow
    {0xC0000096U, StatusMeaning::crash},  // privileged instruction
    {0xC00000FDU, StatusMeaning::crash},  // stack overflow
    {0xC0000374U, StatusMeaning::crash},  // heap corruption
    {0xC0000409U, StatusMeaning::crash},  // stack buffer overrun: the fail-fast
    {0xC0000417U, StatusMeaning::crash},  // invalid C runtime parameter
    {0xC0000420U, StatusMeaning::crash},  // assertion failure
    {0xE06D7363U, StatusMeaning::crash},  // a C++ exception no one caught
    // adb.exe copied without AdbWinApi.dll ends so on every call.
    {0xC0000135U, StatusMeaning::not_loaded},           // a DLL not found
    {0xC000007BU, StatusMeaning::not_loaded},           // a bad image
    {0xC0000142U, StatusMeaning::not_loaded},           // a DLL whose start failed
    {0xC0000139U, StatusMeaning::entry_point_missing},  // an entry point not found
};

constexpr StatusMeaning windows_status_meaning(unsigned code) {
  const auto* const known = std::find_if(std::begin(windows_status_codes), std::end(windows_status_codes),
                                         [code](const StatusCode& each) { return each.code == code; });
  return known == std::end(windows_status_codes) ? StatusMeaning::own : known->meaning;
}

#ifndef _WIN32
// The signals of a process's own fault, which the shell reports as 128 and
// the signal.
constexpr bool is_fault_signal(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT ||
         signal == SIGTRAP || signal == SIGSYS;
}
#endif

// What a command's exit status, as the host's interpreter reports it, says.
// Elsewhere than on Windows a crash is a fault's signal, and the loader's
// codes, which no shell reports there, read as on Windows.
constexpr StatusMeaning status_meaning(int status) {
  const StatusMeaning windows = windows_status_meaning(static_cast<unsigned>(status));
#ifndef _WIN32
  if (status > 128 && is_fault_signal(status - 128)) return StatusMeaning::crash;
  if (windows == StatusMeaning::crash) return StatusMeaning::own;
#endif
  return windows;
}

constexpr bool crashed(int status) { return status_meaning(status) == StatusMeaning::crash; }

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
