/*
 * Consumes a stream byte by byte, so an overlong line is still read to its end and the next call
 * starts on a fresh line.
 */
#include "system/lines/lines.hpp"

namespace sys {

bool read_line(std::FILE* in, Line& line) {
  line.size = 0;
  line.truncated = false;
  int c = std::getc(in);
  if (c == EOF) return false;
  for (; c != '\n' && c != EOF; c = std::getc(in)) {
    if (line.size < line_capacity) {
      line.text[line.size++] = static_cast<char>(c);
    } else {
      line.truncated = true;
    }
  }
  while (line.size > 0 && line.text[line.size - 1] == '\r') --line.size;
  line.text[line.size] = '\0';
  return true;
}

}  // namespace sys
