// The file sh runs for a command: the first executable of that name on
// PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "system/command/command.hpp"
#include "system/command/command_rules.hpp"

namespace sys {
namespace {

// Far longer than a path Linux lets a program be started from.
constexpr std::size_t path_capacity = 4096;

}  // namespace

bool is_command(const PathChar* path, Command command) {
  const auto runs = [](const char* candidate) {
    struct stat file {};
    return access(candidate, X_OK) == 0 && stat(candidate, &file) == 0 && S_ISREG(file.st_mode);
  };
  static char found[path_capacity + 1];
  if (!find_command<char>({nullptr, std::getenv("PATH"), ':', '/', nullptr}, command.name, runs, found,
                          sizeof found)) {
    return false;
  }
  struct stat file {};
  struct stat shells {};
  if (stat(path, &file) == 0) {
    return stat(found, &shells) == 0 && shells.st_dev == file.st_dev && shells.st_ino == file.st_ino;
  }
  // An adb replaced by an update while its server runs: the server's file is
  // gone, and the system names it by its old path with this mark. That path
  // is still where the shell finds adb.
  constexpr char deleted[] = " (deleted)";
  const std::size_t length = std::strlen(path);
  const std::size_t mark = sizeof deleted - 1;
  if (length <= mark || std::strcmp(path + length - mark, deleted) != 0) return false;
  static char resolved[PATH_MAX];
  return realpath(found, resolved) != nullptr && std::strlen(resolved) == length - mark &&
         std::strncmp(resolved, path, length - mark) == 0;
}

}  // namespace sys
