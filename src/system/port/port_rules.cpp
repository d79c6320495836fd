#include "system/port/port_rules.hpp"

#include <climits>
#include <cstring>

#include "system/hex.hpp"
#include "system/lines/lines.hpp"

namespace sys {
namespace {

unsigned long u32_at(const unsigned char* bytes) {
  return static_cast<unsigned long>(bytes[0]) | static_cast<unsigned long>(bytes[1]) << 8U |
         static_cast<unsigned long>(bytes[2]) << 16U | static_cast<unsigned long>(bytes[3]) << 24U;
}

// A whole decimal field, or 0 where it is not one.
unsigned long decimal(const char* field) {
  unsigned long value = 0;
  if (*field == '\0') return 0;
  for (; *field != '\0'; ++field) {
    if (*field < '0' || *field > '9') return 0;
    const auto digit = static_cast<unsigned long>(*field - '0');
    if (value > (ULONG_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

unsigned long listening_inode(std::FILE* table, unsigned port) {
  // "sl local_address rem_address st tx:rx tr:tm retrnsmt uid timeout inode",
  // addresses as HEX:PORT in hex, the state 0A for a listener. Read by hand:
  // a scanf would bring a C99 scanf into the Windows exe.
  Line line;
  while (read_line(table, line)) {
    const char* fields[10] = {};
    std::size_t count = 0;
    for (char* c = line.text; *c != '\0' && count < 10;) {
      while (*c == ' ') ++c;
      if (*c == '\0') break;
      fields[count++] = c;
      while (*c != ' ' && *c != '\0') ++c;
      if (*c == ' ') *c++ = '\0';
    }
    if (count < 10) continue;
    const char* const colon = std::strrchr(fields[1], ':');
    if (colon == nullptr || hex_whole(colon + 1, 4) != static_cast<int>(port) ||
        hex_whole(fields[3], 2) != 0x0A) {
      continue;
    }
    const unsigned long inode = decimal(fields[9]);
    if (inode != 0) return inode;
  }
  return 0;
}

unsigned long listening_pid(const unsigned char* table, std::size_t size, const TcpLayout& layout,
                            unsigned port) {
  if (size < tcp_rows_at) return 0;
  const unsigned long count = u32_at(table);
  const std::size_t room = (size - tcp_rows_at) / layout.row_size;
  for (std::size_t i = 0; i < count && i < room; ++i) {
    const unsigned char* const row = table + tcp_rows_at + i * layout.row_size;
    const unsigned row_port = static_cast<unsigned>(row[layout.port_at]) << 8U | row[layout.port_at + 1];
    if (row_port == port && u32_at(row + layout.state_at) == tcp_state_listen) {
      return u32_at(row + layout.pid_at);
    }
  }
  return 0;
}

}  // namespace sys
