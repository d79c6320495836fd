#include "dialogue/sleep.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <thread>
#endif

namespace dialogue {

void sleep_ms(unsigned milliseconds) {
#ifdef _WIN32
  // Keeps the exe free of the threading runtime that std::this_thread needs.
  Sleep(milliseconds);
#else
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#endif
}

}  // namespace dialogue
