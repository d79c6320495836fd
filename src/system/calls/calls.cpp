// What both platforms' calls share: a command's output passed on.
#include <cstdio>

#include "system/calls/calls.hpp"
#include "system/calls/pass_on.hpp"
#include "system/lines/lines.hpp"

namespace sys {

Outcome run_passed_on(const char* line, unsigned limit_s, bool& wrote) {
  wrote = false;
  // What the program wrote so far comes first.
  std::fflush(stdout);
  Query query;
  open_query(line, limit_s, query, true);
  if (query.output == nullptr) return {query.unstarted, 0};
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
