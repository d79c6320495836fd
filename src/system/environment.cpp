#include "system/environment.hpp"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#endif

namespace sys {

#ifdef _WIN32
namespace {

// A folder on another computer: \\server\share\..., or the same behind the
// long path prefix \\?\UNC\. A local path names its drive.
bool is_network(const wchar_t* path) {
  if (path[0] != L'\\' || path[1] != L'\\') return false;
  const bool prefixed = (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
  if (!prefixed) return true;
  const wchar_t drive = path[4];
  const bool letter = (drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z');
  return !(letter && path[5] == L':');
}

}  // namespace
#endif

void prefer_own_folder() {
#ifdef _WIN32
  // No "system error" box for a call that cannot start (a program without
  // its DLLs, say), and none for one that crashes ("adb.exe 已停止工作"),
  // which would hold the crashed process until the user closed it: the
  // calls inherit this mode, and their exit status tells.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // The longest environment variable Windows allows, with "PATH=", the folder
  // in quotes and a separator in front of it.
  constexpr DWORD capacity = 32767;
  static wchar_t entry[6 + capacity + 2 + capacity + 1];
  wchar_t* const folder = entry + 6;
  const DWORD length = GetModuleFileNameW(nullptr, folder, capacity);
  if (length == 0 || length >= capacity) return;
  wchar_t* const last_slash = std::wcsrchr(folder, L'\\');
  if (last_slash == nullptr) return;
  // The backslash stays: a drive's root must not become "C:", which names
  // the current folder of that drive.
  wchar_t* end = last_slash + 1;
  *end = L'\0';
  if (is_network(folder)) {
    // cmd.exe does not run in a network folder: it warns before every
    // command and runs in the Windows folder. The system's folder is the
    // current one instead, and cmd.exe is told to look for programs on PATH
    // alone, whose first entry is the exe's folder.
    wchar_t system[MAX_PATH];
    const UINT size = GetSystemDirectoryW(system, MAX_PATH);
    if (size > 0 && size < MAX_PATH) SetCurrentDirectoryW(system);
    _wputenv(L"NoDefaultCurrentDirectoryInExePath=1");
  } else {
    // cmd.exe looks in the current folder before PATH: the exe's own folder
    // there, a program beside it is found first, whatever folder the exe was
    // started from (a shortcut's, an emulator's, System32 as
    // administrator).
    SetCurrentDirectoryW(folder);
  }
  // A ";" in the folder's name would split the entry in two: quoted, it
  // stays one.
  const bool quoted = std::wcschr(folder, L';') != nullptr;
  wchar_t* const start = quoted ? entry : entry + 1;
  std::wmemcpy(start, L"PATH=", 5);
  if (quoted) {
    entry[5] = L'"';
    *end++ = L'"';
  }
  *end = L';';
  const DWORD old_length = GetEnvironmentVariableW(L"PATH", end + 1, capacity);
  if (old_length >= capacity) return;
  if (old_length == 0) *end = L'\0';
  // _wputenv changes the runtime's copy of the environment and the process's
  // own, which the calls inherit.
  _wputenv(start);
#endif
}

bool set_variable(const char* name, const char* value) {
#ifdef _WIN32
  // _putenv, like _wputenv, changes the process's own environment, which
  // the calls inherit; "NAME=" removes the variable.
  static char entry[variable_capacity + 2];
  const std::size_t name_length = std::strlen(name);
  const std::size_t value_length = std::strlen(value);
  if (name_length + value_length > variable_capacity) return false;
  std::memcpy(entry, name, name_length);
  entry[name_length] = '=';
  std::memcpy(entry + name_length + 1, value, value_length + 1);
  return _putenv(entry) == 0;
#else
  return (value[0] == '\0' ? unsetenv(name) : setenv(name, value, 1)) == 0;
#endif
}

}  // namespace sys
