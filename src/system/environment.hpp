// The program's own folder first for the commands it runs, and the
// environment they inherit.
#pragma once

#include <cstddef>

namespace sys {

// Windows: makes the program's own folder the current folder and puts it
// first on the PATH its commands see, so that a program kept beside it (the
// adb.exe) is found whatever folder it was started from; and keeps Windows
// from showing an error box for a call that cannot start. Elsewhere commands
// are found on PATH as it stands.
void prefer_own_folder();

// The longest NAME=value set_variable takes.
inline constexpr std::size_t variable_capacity = 1024;

// Sets a variable in the program's own environment, which every later call
// inherits; an empty value removes it. False where it could not be set.
bool set_variable(const char* name, const char* value);

}  // namespace sys
