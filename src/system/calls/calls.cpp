// What both platforms' calls share: a command's output passed on.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

#include "system/calls/calls.hpp"
#include "system/calls/lines.hpp"

namespace sys {
namespace {

// The bytes as the command wrote them: on Windows past the runtime's text
// mode, which would add a CR to every line end, to the console or the pipe
// as the command itself would have written them.
void pass_on(const char* bytes, std::size_t size) {
  if (size == 0) return;
#ifdef _WIN32
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  for (std::size_t at = 0; at < size; at += written) {
    written = 0;
    if (WriteFile(out, bytes + at, static_cast<DWORD>(size - at), &written, nullptr) != 0) {
      if (written == 0) return;
      continue;
    }
    // A call's limit cancels this thread's I/O, whichever it is: a write to
    // a console that a selection holds is written again, not lost.
    if (GetLastError() != ERROR_OPERATION_ABORTED) return;
  }
#else
  std::fwrite(bytes, 1, size, stdout);
  std::fflush(stdout);
#endif
}

}  // namespace

Outcome run_passed_on(const char* line, unsigned limit_s, bool& wrote) {
  wrote = false;
  // What the program wrote so far comes first.
  std::fflush(stdout);
  Query query;
  open_query(line, limit_s, query, true);
  if (query.output == nullptr) return {End::not_started, 0};
  // A line at a time, so that what the phone says shows as it comes; the
  // bytes of the line not yet passed on.
  char pending[512];
  std::size_t size = 0;
  for (int c = std::getc(query.output); c != EOF; c = std::getc(query.output)) {
    pending[size++] = static_cast<char>(c);
    if (!is_space(c)) wrote = true;
    if (c == '\n' || size == sizeof pending) {
      pass_on(pending, size);
      size = 0;
    }
  }
  pass_on(pending, size);
  return close_query(query);
}

}  // namespace sys
