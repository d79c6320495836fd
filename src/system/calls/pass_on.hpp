// A call's output passed on to the program's own standard output, each
// platform as its console and terminal allow (calls_linux.cpp,
// calls_windows.cpp).
#pragma once

#include <cstddef>

namespace sys {

// Writes the bytes as the command wrote them, and flushes them.
void pass_on(const char* bytes, std::size_t size);

}  // namespace sys
