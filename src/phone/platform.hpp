// Running adb through the command interpreter, seen or quietly.
#pragma once

#include <cstdio>

namespace phone {

// Windows: puts the program's own folder first on the PATH its commands see,
// so that adb.exe kept beside it is found whatever folder it was started
// from. Elsewhere adb is found on PATH as it stands.
void find_adb_beside_program();

// Every adb call from now on goes to the device with this serial, whatever
// else is attached: it is put in the program's environment as adb's own
// ANDROID_SERIAL, so no command line ever carries it. An empty serial cannot
// be named: the variable goes back to what the program found.
void aim_at(const char* serial);

// The command interpreter's exit code for a command it cannot find.
#ifdef _WIN32
inline constexpr int not_found = 9009;
#else
inline constexpr int not_found = 127;
#endif

// Runs one line through the command interpreter and waits for it. Returns
// its exit code, or -1 when it could not be run or did not end normally.
// Where a command (or a query) dies of SIGINT or SIGQUIT, the user's Ctrl+C
// or Ctrl+\, the program does not return: it dies of that signal too.
int run_command(const char* line);

// Starts a line through the command interpreter with its standard output on
// a pipe for the program to read; null if it could not start.
std::FILE* open_query(const char* line);

// Waits for the query's end; its exit code as run_command gives it.
int close_query(std::FILE* query);

}  // namespace phone
