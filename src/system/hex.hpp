// Hexadecimal fields of the system's tables: USB IDs (sysfs files, Windows'
// hardware IDs) and the kernel's TCP tables.
#pragma once

#include <cstddef>

namespace sys {

// The field of exactly width hexadecimal digits (4 for a USB vendor or
// product and a TCP port, 2 for a class or a TCP state) at text, or -1
// where fewer are there. No more digits than the field has are read, so the
// value always fits.
template <typename Char>
constexpr int hex_field(const Char* text, std::size_t width) {
  static_assert(sizeof(int) >= 4);
  if (width == 0 || width > 4) return -1;
  int value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const Char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// A text that is the field and nothing more, exactly width digits long (a
// sysfs file's line, a TCP table's column), or -1.
template <typename Char>
constexpr int hex_whole(const Char* text, std::size_t width) {
  // Where the field was read, text holds width characters before its end.
  const int value = hex_field(text, width);
  return value >= 0 && text[width] == Char{} ? value : -1;
}

}  // namespace sys
