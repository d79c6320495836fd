#pragma once

#include <cstdio>

namespace dialogue {

// Windows: puts the program's own folder first on the PATH its commands see,
// so that adb.exe kept beside it is found whatever folder it was started
// from. Elsewhere adb is found on PATH as it stands.
void find_adb_beside_program();

// Runs one line through the command interpreter and waits for it. True only
// when the interpreter ran it and it ended normally with status 0.
bool run_command(const char* line);

// Starts a line through the command interpreter with its standard output on
// a pipe for the program to read; null if it could not start.
std::FILE* open_query(const char* line);

// Waits for the query's end; true only when it ended normally with status 0.
bool close_query(std::FILE* query);

void sleep_ms(unsigned milliseconds);

}  // namespace dialogue
