// Running adb through the command interpreter, seen or quietly, each call
// under a time limit: a call still running at its limit is ended together
// with every process it started, and after that no further call runs.
#pragma once

#include <cstdio>

namespace phone {

// The command interpreter's exit code for a command it cannot find.
#ifdef _WIN32
inline constexpr int not_found = 9009;
#else
inline constexpr int not_found = 127;
#endif

// What a call gives in place of an exit code when it ran past its limit, or
// was not run because an earlier call had.
inline constexpr int ended = -2;

// The limit on each call, in seconds: MIUI_ADB_TIMEOUT where it holds a whole
// number from 1 to 3600, else 30.
inline constexpr unsigned default_limit_s = 30;
unsigned limit_from(const char* setting);
unsigned call_limit_s();

// Whether any call so far was ended at its limit.
bool call_was_ended();

// Runs one line through the command interpreter, on the program's own
// console, and waits for it. Returns its exit code, -1 when it could not be
// run or did not end normally, or ended. Where a command dies of SIGINT or
// SIGQUIT, the user's Ctrl+C or Ctrl+\, the program does not return: it dies
// of that signal too.
int run_command(const char* line);

// Starts a line through the command interpreter with its standard output on
// a pipe for the program to read; null if it could not start. The output
// ends at the call's limit at the latest.
std::FILE* open_query(const char* line);

// Waits for the query's end; its exit code as run_command gives it.
int close_query(std::FILE* query);

// The platform's part of the above, with the limit in seconds; the ended
// flag and the refusal after it are shared.
namespace platform {
int run_command(const char* line, unsigned limit_s);
std::FILE* open_query(const char* line, unsigned limit_s);
int close_query(std::FILE* query);
}  // namespace platform

}  // namespace phone
