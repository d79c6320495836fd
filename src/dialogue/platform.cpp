#include "dialogue/platform.hpp"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>

#include <chrono>
#include <thread>
#endif

namespace dialogue {

bool run_command(const char* line) {
  const int status = std::system(line);
#ifdef _WIN32
  // cmd.exe's own exit code: 0 on success, 9009 when adb is not found, and
  // -1 from the runtime when cmd.exe itself could not start.
  return status == 0;
#else
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

void sleep_ms(unsigned milliseconds) {
#ifdef _WIN32
  // Keeps the exe free of the threading runtime that std::this_thread needs.
  Sleep(milliseconds);
#else
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#endif
}

}  // namespace dialogue
