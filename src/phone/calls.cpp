#include "phone/calls.hpp"

#include <cstdlib>

namespace phone {
namespace {

bool was_ended = false;

int noted(int status) {
  if (status == ended) was_ended = true;
  return status;
}

}  // namespace

unsigned limit_from(const char* setting) {
  if (setting == nullptr || *setting == '\0') return default_limit_s;
  unsigned value = 0;
  for (const char* c = setting; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return default_limit_s;
    value = value * 10 + static_cast<unsigned>(*c - '0');
    if (value > 3600) return default_limit_s;
  }
  return value == 0 ? default_limit_s : value;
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
