// The test twins' closing wait: a thirtieth of the real one, so that a run
// ends a second after its closing notice instead of thirty. It blocks the
// same way, after the same flushed text; only its length differs.
#include "dialogue/sleep.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace dialogue {

void sleep_ms(unsigned milliseconds) {
  const unsigned shortened = milliseconds / 30;
#ifdef _WIN32
  Sleep(shortened);
#else
  timespec left{static_cast<time_t>(shortened / 1000), static_cast<long>(shortened % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0) {
  }
#endif
}

}  // namespace dialogue
