/*
 * Blocks the calling thread with Sleep on Windows and nanosleep elsewhere.
 */
#include "system/wait.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <ctime>
#endif

namespace sys {

void wait_ms(unsigned milliseconds) {
#ifdef _WIN32
  Sleep(milliseconds);
#else
  // 1500 ms becomes 1 s and 500000000 ns; nanosleep writes what remains back here when a signal
  // interrupts it.
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
#endif
}

}  // namespace sys
