#include "phone/calls.hpp"

#include <cstdlib>

#include "phone/setting.hpp"

namespace phone {
namespace {

bool was_ended = false;

int noted(int status) {
  if (status == ended) was_ended = true;
  return status;
}

}  // namespace

unsigned limit_from(const char* setting) {
  return whole_number_in(setting, {.low = 1, .high = 3600, .otherwise = default_limit_s});
}

unsigned call_limit_s() {
  // Read once, and without a guarded static: that alone would pull the C++
  // runtime's exception support into the exe.
  static unsigned limit = 0;
  if (limit == 0) limit = limit_from(std::getenv("MIUI_ADB_TIMEOUT"));
  return limit;
}

bool call_was_ended() { return was_ended; }

int run_command(const char* line) {
  if (was_ended) return ended;
  return noted(platform::run_command(line, call_limit_s()));
}

std::FILE* open_query(const char* line) {
  if (was_ended) return nullptr;
  return platform::open_query(line, call_limit_s());
}

int close_query(std::FILE* query) { return noted(platform::close_query(query)); }

}  // namespace phone
