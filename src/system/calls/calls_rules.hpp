// The rules by which a call is judged, kept apart from the platforms' calls
// so that tables can hold them.
#pragma once

namespace sys {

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
