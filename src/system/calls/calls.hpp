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
  exited,          // it ran to its end; its status says how it went
  past_limit,      // it was ended at its limit, or not run after one was
  not_started,     // the computer could not start it: no process, file
                   // or memory to spare
  no_interpreter,  // the command interpreter itself is missing or cannot
                   // run (Linux: /bin/sh)
};

struct Outcome {
  End end;
  int status;  // where it exited
};

constexpr bool succeeded(Outcome outcome) { return outcome.end == End::exited && outcome.status == 0; }

// A call in progress, as the platform knows it. The program runs one call
// at a time.
struct Call;

// A query running: its output for the caller to read, to its end, before
// closing it.
struct Query {
  std::FILE* output;  // null where it could not start
  Call* call;
  End unstarted;  // why, where it could not start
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
