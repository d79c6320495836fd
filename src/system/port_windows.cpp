// The listener found through the system's TCP tables with their owning
// process ids, and that process's full image path. iphlpapi.dll is loaded
// from the system folder only when needed, so the exe imports nothing but
// the system's core DLLs.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <cstddef>

#include "system/command_search.hpp"
#include "system/port.hpp"
#include "system/system_library.hpp"

namespace sys {
namespace {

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


unsigned long listening_pid(GetTable get_table, ULONG family, const TcpLayout& layout,
                            unsigned port) {
  DWORD size = 0;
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
  if (startup == nullptr || cleanup == nullptr || open_socket == nullptr || set_option == nullptr ||
      bind == nullptr || close_socket == nullptr || last_error == nullptr) {
    return -1;
  }
  WSADATA data{};
  if (startup(MAKEWORD(2, 2), &data) != 0) return -1;
  int error = -1;
  const SOCKET probe = open_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (probe != INVALID_SOCKET) {
    const int exclusive = 1;
    set_option(probe, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_port = static_cast<u_short>((port & 0xFFU) << 8U | (port >> 8U & 0xFFU));
    loopback.sin_addr.s_addr = 0x0100007FU;  // 127.0.0.1, in network order
    error = bind(probe, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) == 0
                ? 0
                : last_error();
    close_socket(probe);
  }
  cleanup();
  return error;
}

}  // namespace

HMODULE system_library(const wchar_t* name) {
  // Windows 7 without its loader update knows no LOAD_LIBRARY_SEARCH_*: there
  // the full path in the system folder does the same.
  HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library != nullptr) return library;
  static wchar_t path[MAX_PATH + 32];
  const UINT size = GetSystemDirectoryW(path, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return nullptr;
  path[size] = L'\\';
  for (UINT i = 0; name[i] != L'\0' && i < 30; ++i) {
    path[size + 1 + i] = name[i];
    path[size + 2 + i] = L'\0';
  }
  return LoadLibraryW(path);
}

bool port_reserved(unsigned port) {
  const HMODULE winsock = system_library(L"ws2_32.dll");
  if (winsock == nullptr) return false;
  const int error = bind_error(winsock, port);
  FreeLibrary(winsock);
  return reserved_by_system(error);
}

Listener port_listener(unsigned port) {
  const HMODULE library = system_library(L"iphlpapi.dll");
  if (library == nullptr) return {false, nullptr};
  const auto get_table = function_of<GetTable>(library, "GetExtendedTcpTable");
  unsigned long pid = 0;
  if (get_table != nullptr) {
    pid = listening_pid(get_table, AF_INET, tcp4_layout, port);
    if (pid == 0) pid = listening_pid(get_table, AF_INET6, tcp6_layout, port);
  }
  FreeLibrary(library);
  if (pid == 0) return {false, nullptr};
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return {true, nullptr};
  static wchar_t path[path_capacity];
  DWORD size = path_capacity;
  const bool named = QueryFullProcessImageNameW(process, 0, path, &size) != 0;
  CloseHandle(process);
  return {true, named ? path : nullptr};
}

namespace {

// A file's identity: its volume and its index there.
bool identity_of(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

bool is_command(const PathChar* path, Command command) {
  wchar_t name[64];
  std::size_t length = 0;
  for (; command.name[length] != '\0' && length + 1 < sizeof name / sizeof name[0]; ++length) {
    name[length] = static_cast<wchar_t>(command.name[length]);
  }
  name[length] = L'\0';
  // cmd.exe's own search, as the programs' calls get it: the current folder
  // (the exe's own), unless told to leave it out, then PATH, each folder
  // with each of PATHEXT's extensions. SearchPathW's order differs: it
  // looks in the system's folders before PATH.
  static wchar_t current[path_capacity];
  static wchar_t path_list[path_capacity];
  static wchar_t extensions[path_capacity];
  const DWORD current_size = GetCurrentDirectoryW(path_capacity, current);
  const bool current_first = current_size > 0 && current_size < path_capacity &&
                             GetEnvironmentVariableW(L"NoDefaultCurrentDirectoryInExePath", nullptr, 0) == 0;
  const DWORD path_size = GetEnvironmentVariableW(L"PATH", path_list, path_capacity);
  const DWORD extensions_size = GetEnvironmentVariableW(L"PATHEXT", extensions, path_capacity);
  const CommandSearch<wchar_t> search{
      current_first ? current : nullptr, path_size > 0 && path_size < path_capacity ? path_list : nullptr,
      L';', L'\\',
      extensions_size > 0 && extensions_size < path_capacity ? extensions : L".COM;.EXE;.BAT;.CMD"};
  const auto runs = [](const wchar_t* candidate) {
    const DWORD attributes = GetFileAttributesW(candidate);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  };
  static wchar_t found[path_capacity];
  BY_HANDLE_FILE_INFORMATION mine{};
  BY_HANDLE_FILE_INFORMATION theirs{};
  return find_command(search, name, runs, found, path_capacity) && identity_of(found, mine) &&
         identity_of(path, theirs) && mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
         mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
}

}  // namespace sys
