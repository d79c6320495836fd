// Lines of text as the program reads them (a command's output, the kernel's
// tables), and the white space it skips there and in the user's answer.
#pragma once

#include <cstddef>
#include <cstdio>

namespace sys {

// Lines of a command's output or of a system table. Far longer than any
// line the program looks at; a longer line keeps only its start.
inline constexpr std::size_t line_capacity = 512;

struct Line {
  char text[line_capacity + 1];  // without its line end, null-terminated
  std::size_t size;
  bool truncated;  // the line went on past what text holds
};

// The C locale's white space, spelled out so that no locale or C library can
// widen it to bytes of a GBK character.
constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the next line of a command's output, LF or CR LF ended (a legacy
// shell sends CR LF); the last one may lack its line end. False once the
// output has ended.
bool read_line(std::FILE* in, Line& line);

}  // namespace sys
