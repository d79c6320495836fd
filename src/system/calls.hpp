// Running a command line through the command interpreter, seen or quietly,
// under a time limit: a call still running at its limit is ended together
// with every process it started.
#pragma once

#include <cstdio>

namespace sys {

// The command interpreter's exit code for a command it cannot find.
#ifdef _WIN32
inline constexpr int not_found = 9009;
#else
inline constexpr int not_found = 127;
#endif

// How a call ended, apart from its exit status: every status, whatever its
// value, is the command's own.
enum class End {
  exited,       // it ran to its end; its status says how it went
  past_limit,   // it was ended at its limit, or not run after one was
  not_started,  // the command interpreter could not be started
};

struct Outcome {
  End end;
  int status;  // where it exited
};

constexpr bool succeeded(Outcome outcome) { return outcome.end == End::exited && outcome.status == 0; }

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
constexpr bool output_cut(const OutputAtLimit& known) {
  return !known.read_to_end && (known.job_running || known.read_cancelled);
}

// A handle of Windows 7's console: a pseudo-handle, its low two bits set,
// of a character file. No handle list may hold one.
constexpr bool is_console_pseudo_handle(unsigned long long value, bool character_file) {
  return (value & 3U) == 3U && character_file;
}

// A call in progress, as the platform knows it.
struct Call {
#ifdef _WIN32
  void* process;
  void* job;
  void* watcher;    // ends a query at its limit while its output is read
  void* read_done;  // set once the query's output is no longer read
  void* reader;     // the thread that reads it
  unsigned limit_ms;
  volatile long timed_out;     // its limit came
  volatile long exited_first;  // its process had exited by itself by then
  volatile long read_to_end;   // its output had been read to the end by then
  volatile long job_running;   // a process of its job still ran then
#else
  int pid;
  int terminal;  // the terminal handed to the call, or -1
  int read_end;
  bool cut;  // its output was still open at its limit
#endif
};

// A query running: its output for the caller to read, to its end, before
// closing it.
struct Query {
  std::FILE* output;  // null where it could not start
  Call call;
};

// Runs one line through the command interpreter, on the program's own
// console, and waits for it at most limit_s seconds. Where a command dies of
// SIGINT or SIGQUIT, the user's Ctrl+C or Ctrl+\, the program does not
// return: it dies of that signal too.
Outcome run_command(const char* line, unsigned limit_s);

// Runs a line as run_command does, but with its standard output passed on to
// the program's own unchanged, as it comes; wrote says whether it wrote
// anything there but white space.
Outcome run_passed_on(const char* line, unsigned limit_s, bool& wrote);

// Starts a line through the command interpreter with its standard output on
// a pipe for the program to read: as text, or as the bytes it wrote. Its
// output ends at the limit at the latest, whoever still holds the pipe.
void open_query(const char* line, unsigned limit_s, Query& query, bool as_bytes = false);

// Waits for the query's end. A query is done when its interpreter exited and
// its output was read to the end, both within its limit.
Outcome close_query(Query& query);

}  // namespace sys
