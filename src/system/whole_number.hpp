// Settings from the environment that are whole numbers in a range.
#pragma once

namespace sys {

struct Range {
  unsigned low;
  unsigned high;
  unsigned otherwise;  // unset, out of range, or not a whole number
};

// The decimal whole number a setting holds, where it is in the range.
constexpr unsigned whole_number_in(const char* setting, const Range& range) {
  if (setting == nullptr || *setting == '\0') return range.otherwise;
  unsigned value = 0;
  for (const char* c = setting; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return range.otherwise;
    value = value * 10 + static_cast<unsigned>(*c - '0');
    if (value > range.high) return range.otherwise;
  }
  return value < range.low ? range.otherwise : value;
}

}  // namespace sys
