#include "dialogue/user_choice.hpp"

#include <cstdint>

#include "system/lines/lines.hpp"

namespace dialogue {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> read_user_choice(std::FILE* in) {
  int c = std::getc(in);
  while (sys::is_space(c)) c = std::getc(in);

  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::getc(in);
  }
  if (!is_digit(c)) {
    if (c != EOF) std::ungetc(c, in);
    return std::nullopt;
  }

  // The magnitude is clamped just past the limit, so any number of digits
  // can be consumed without overflowing the accumulator.
  const std::int64_t limit = negative ? INT64_C(2147483648) : INT64_C(2147483647);
  std::int64_t magnitude = 0;
  for (; is_digit(c); c = std::getc(in)) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) magnitude = limit + 1;
  }
  if (c != EOF) std::ungetc(c, in);

  if (magnitude > limit) return std::nullopt;
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace dialogue
