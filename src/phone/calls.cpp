#include "phone/calls.hpp"

#include <cstdlib>

#include "phone/setting.hpp"

namespace phone {
namespace {

bool was_ended = false;

Outcome noted(Outcome outcome) {
  if (outcome.end == End::past_limit) was_ended = true;
  return outcome;
}

constexpr Outcome refused = {End::past_limit, 0};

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

Outcome run_command(const char* line) {
  if (was_ended) return refused;
  return noted(platform::run_command(line, call_limit_s()));
}

void open_query(const char* line, Query& query) {
  query.output = nullptr;
  if (was_ended) return;
  platform::open_query(line, call_limit_s(), query);
}

Outcome close_query(Query& query) {
  if (query.output == nullptr) return was_ended ? refused : Outcome{End::not_started, 0};
  return noted(platform::close_query(query));
}

}  // namespace phone
