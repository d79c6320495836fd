/*
 * Puts one latch, was_ended, before the sys calls: once a call ends past its limit, commands
 * return not_run and queries open without a pipe.
 */
#include "adb/run.hpp"

#include "adb/settings.hpp"

namespace adb {
namespace {

bool was_ended = false;

// Each call's outcome passes through here, or later calls would wait out the limit again.
Outcome remembering_the_limit(Outcome outcome) {
  if (outcome.end == End::past_limit) was_ended = true;
  return outcome;
}

// What a call not run, as one came before it past its limit, counts as.
constexpr Outcome not_run = {End::past_limit, 0};

}  // namespace

bool call_was_ended() { return was_ended; }

Outcome run_command(const char* line) {
  if (was_ended) return not_run;
  return remembering_the_limit(sys::run_command(line, call_limit_s()));
}

Outcome run_passed_on(const char* line, bool& wrote) {
  wrote = false;
  if (was_ended) return not_run;
  return remembering_the_limit(sys::run_passed_on(line, call_limit_s(), wrote));
}

void open_query(const char* line, Query& query) {
  query.output = nullptr;
  if (was_ended) return;
  sys::open_query(line, call_limit_s(), query);
}

Outcome close_query(Query& query) {
  // The latch is tested first, since a skipped open_query never writes unstarted.
  if (query.output == nullptr) return was_ended ? not_run : Outcome{query.unstarted, 0};
  return remembering_the_limit(sys::close_query(query));
}

}  // namespace adb
