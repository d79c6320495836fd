// The listener found through the system's TCP tables with their owning
// process ids, and that process's full image path. iphlpapi.dll is loaded
// from the system folder only when needed, so the exe imports nothing but
// the system's core DLLs.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <cstddef>

#include "system/port/port.hpp"
#include "system/port/port_rules.hpp"
#include "system/windows/system_library.hpp"

namespace sys {
namespace {

// The parser in port_rules.cpp reads rows as raw bytes at the offsets in tcp4_layout and
// tcp6_layout, so any mismatch with the Windows structures has to stop the build here.
static_assert(offsetof(MIB_TCPTABLE_OWNER_PID, table) == tcp_rows_at);
static_assert(offsetof(MIB_TCP6TABLE_OWNER_PID, table) == tcp_rows_at);
static_assert(sizeof(MIB_TCPROW_OWNER_PID) == tcp4_layout.row_size);
static_assert(offsetof(MIB_TCPROW_OWNER_PID, dwLocalPort) == tcp4_layout.port_at);
static_assert(offsetof(MIB_TCPROW_OWNER_PID, dwState) == tcp4_layout.state_at);
static_assert(offsetof(MIB_TCPROW_OWNER_PID, dwOwningPid) == tcp4_layout.pid_at);
static_assert(sizeof(MIB_TCP6ROW_OWNER_PID) == tcp6_layout.row_size);
static_assert(offsetof(MIB_TCP6ROW_OWNER_PID, dwLocalPort) == tcp6_layout.port_at);
static_assert(offsetof(MIB_TCP6ROW_OWNER_PID, dwState) == tcp6_layout.state_at);
static_assert(offsetof(MIB_TCP6ROW_OWNER_PID, dwOwningPid) == tcp6_layout.pid_at);

using GetTable = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);

// A path Windows allows, with its long form.
constexpr DWORD path_capacity = 32768;

// Fetches one address family's table and hands its bytes to the other listening_pid, which
// searches them. A result of 0 covers both no listener and a table that could not be fetched.
unsigned long listening_pid(GetTable get_table, ULONG family, const TcpLayout& layout,
                            unsigned port) {
  DWORD size = 0;
  // With no buffer the call is expected to fail and to write the needed byte count into size; any
  // other outcome leaves nothing to allocate by.
  if (get_table(nullptr, &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0) !=
          ERROR_INSUFFICIENT_BUFFER ||
      size == 0) {
    return 0;
  }
  // Room for a few more listeners that may come between the two calls.
  size += 16 * static_cast<DWORD>(layout.row_size);
  void* const table = HeapAlloc(GetProcessHeap(), 0, size);
  if (table == nullptr) return 0;
  unsigned long pid = 0;
  // This can still fail if the table outgrew the 16 spare rows (384 bytes for IPv4); pid then
  // stays 0.
  if (get_table(table, &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0) == NO_ERROR) {
    pid = listening_pid(static_cast<const unsigned char*>(table), size, layout, port);
  }
  HeapFree(GetProcessHeap(), 0, table);
  return pid;
}

using Startup = int(WSAAPI*)(WORD, LPWSADATA);
using Cleanup = int(WSAAPI*)();
using OpenSocket = SOCKET(WSAAPI*)(int, int, int);
using SetOption = int(WSAAPI*)(SOCKET, int, int, const char*, int);
using Bind = int(WSAAPI*)(SOCKET, const sockaddr*, int);
using CloseSocket = int(WSAAPI*)(SOCKET);
using LastError = int(WSAAPI*)();

// The error of a bind of 127.0.0.1 on the port, for its exclusive use; 0
// where it was bound, -1 where it could not be tried.
int bind_error(HMODULE winsock, unsigned port) {
  const auto startup = function_of<Startup>(winsock, "WSAStartup");
  const auto cleanup = function_of<Cleanup>(winsock, "WSACleanup");
  const auto open_socket = function_of<OpenSocket>(winsock, "socket");
  const auto set_option = function_of<SetOption>(winsock, "setsockopt");
  const auto bind = function_of<Bind>(winsock, "bind");
  const auto close_socket = function_of<CloseSocket>(winsock, "closesocket");
  const auto last_error = function_of<LastError>(winsock, "WSAGetLastError");
  // Checked before startup runs, so this return has nothing to undo.
  if (startup == nullptr || cleanup == nullptr || open_socket == nullptr || set_option == nullptr ||
      bind == nullptr || close_socket == nullptr || last_error == nullptr) {
    return -1;
  }
  WSADATA data{};
  if (startup(MAKEWORD(2, 2), &data) != 0) return -1;
  // Stays -1 if no socket can be opened, which reserved_by_system takes as not reserved.
  int error = -1;
  const SOCKET probe = open_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (probe != INVALID_SOCKET) {
    const int exclusive = 1;
    // The option only affects a bind that comes after it.
    set_option(probe, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    // Swaps the two bytes into network order: 5555 is 0x15B3 and becomes 0xB315, which lies in
    // memory as 15 B3.
    loopback.sin_port = static_cast<u_short>((port & 0xFFU) << 8U | (port >> 8U & 0xFFU));
    loopback.sin_addr.s_addr = 0x0100007FU;  // 127.0.0.1, in network order
    // The error is read straight after the bind, because closing the socket or cleaning up could
    // replace it.
    error = bind(probe, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) == 0
                ? 0
                : last_error();
    close_socket(probe);
  }
  // Balances the successful startup, whether or not a socket was opened.
  cleanup();
  return error;
}

}  // namespace

bool port_reserved(unsigned port) {
  const Library winsock(L"ws2_32.dll");
  return winsock.held() && reserved_by_system(bind_error(winsock.get(), port));
}

// Goes from port to process id to image path. Once an id is known the listener counts as found,
// even if the later steps yield no path.
Listener port_listener(unsigned port) {
  unsigned long pid = 0;
  {
    const Library library(L"iphlpapi.dll");
    if (!library.held()) return {false, nullptr};
    const auto get_table = function_of<GetTable>(library.get(), "GetExtendedTcpTable");
    if (get_table != nullptr) {
      pid = listening_pid(get_table, AF_INET, tcp4_layout, port);
      // The IPv6 table is asked only when the IPv4 one names nobody.
      if (pid == 0) pid = listening_pid(get_table, AF_INET6, tcp6_layout, port);
    }
  }
  if (pid == 0) return {false, nullptr};
  // This limited right is enough for the path query and is granted for more processes than full
  // query access.
  const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.held()) return {true, nullptr};
  // Static because the returned Listener points into it; the next call that gets this far
  // overwrites the path.
  static wchar_t path[path_capacity];
  // Passed in as the room in characters, not bytes.
  DWORD size = path_capacity;
  const bool named = QueryFullProcessImageNameW(process.get(), 0, path, &size) != 0;
  return {true, named ? path : nullptr};
}

}  // namespace sys
