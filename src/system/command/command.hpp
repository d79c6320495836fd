// Which file the command interpreter runs for a command given by its name.
#pragma once

#include "system/path_char.hpp"

namespace sys {

// A command as the command interpreter is given it: a program's name.
struct Command {
  const char* name;
};

// Whether the file at path is the one the command interpreter runs for the
// command (adb, say): the same file, by whatever path.
bool is_command(const PathChar* path, Command command);

}  // namespace sys
