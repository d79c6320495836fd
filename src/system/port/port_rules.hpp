// How the system's tables and errors name the program on a port, read by
// the platforms and fed by the tests as well.
#pragma once

#include <cstddef>
#include <cstdio>

namespace sys {

// What a bind's error says: Winsock's WSAEACCES, and nothing else, is a
// reserved port. 0: the bind worked.
inline constexpr int bind_access_denied = 10013;  // WSAEACCES
constexpr bool reserved_by_system(int bind_error) { return bind_error == bind_access_denied; }

// A /proc/net/tcp or /proc/net/tcp6 table: the inode of the socket listening
// on the port, or 0.
unsigned long listening_inode(std::FILE* table, unsigned port);

// A table as Windows' GetExtendedTcpTable gives it: a 32-bit count, then
// rows of fixed size, each with its local port (network order, in the low
// half of a 32-bit field), its state and its owning process id.
struct TcpLayout {
  std::size_t row_size;
  std::size_t port_at;
  std::size_t state_at;
  std::size_t pid_at;
};
inline constexpr TcpLayout tcp4_layout{24, 8, 0, 20};   // MIB_TCPROW_OWNER_PID
inline constexpr TcpLayout tcp6_layout{56, 20, 48, 52};  // MIB_TCP6ROW_OWNER_PID
inline constexpr std::size_t tcp_rows_at = 4;
inline constexpr unsigned long tcp_state_listen = 2;  // MIB_TCP_STATE_LISTEN

// The process id of the listener on the port, or 0.
unsigned long listening_pid(const unsigned char* table, std::size_t size, const TcpLayout& layout,
                            unsigned port);

}  // namespace sys
