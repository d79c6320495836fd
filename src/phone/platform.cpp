#include "phone/platform.hpp"

#include <cstdlib>
#include <cstring>

#include "phone/output_lines.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#endif

namespace phone {

void find_adb_beside_program() {
#ifdef _WIN32
  // The longest environment variable Windows allows, with "PATH=", the folder
  // and a separator in front of it.
  constexpr DWORD capacity = 32767;
  static wchar_t entry[5 + capacity + 1 + capacity + 1];
  wchar_t* const folder = entry + 5;
  const DWORD length = GetModuleFileNameW(nullptr, folder, capacity);
  if (length == 0 || length >= capacity) return;
  wchar_t* const last_slash = std::wcsrchr(folder, L'\\');
  if (last_slash == nullptr) return;
  std::wmemcpy(entry, L"PATH=", 5);
  // The backslash stays: a drive's root must not become "C:", which names
  // the current folder of that drive.
  wchar_t* const separator = last_slash + 1;
  *separator = L';';
  const DWORD old_length = GetEnvironmentVariableW(L"PATH", separator + 1, capacity);
  if (old_length >= capacity) return;
  if (old_length == 0) *separator = L'\0';
  // _wputenv changes the runtime's copy of the environment and the process's
  // own, so system and _popen hand it to cmd.exe either way.
  _wputenv(entry);
#endif
}

void aim_at(const char* serial) {
  // What the user had set, if anything: what a serial that cannot be named
  // goes back to.
  static bool saved = false;
  static char original[line_capacity + 1] = {};
  static bool had_original = false;
  if (!saved) {
    saved = true;
    const char* const value = std::getenv("ANDROID_SERIAL");
    had_original = value != nullptr && std::strlen(value) <= line_capacity;
    if (had_original) std::memcpy(original, value, std::strlen(value) + 1);
  }
  // A device adb lists with no serial cannot be named; adb then picks it
  // itself, as the one there is.
  if (serial[0] == '\0') serial = had_original ? original : "";
#ifdef _WIN32
  // _putenv, like _wputenv, changes the environment that system and _popen
  // hand to cmd.exe; "NAME=" removes the variable. A serial is at most a
  // line of adb's output.
  constexpr char name[] = "ANDROID_SERIAL=";
  static char entry[sizeof name + line_capacity] = {};
  std::memcpy(entry, name, sizeof name - 1);
  const std::size_t length = std::strlen(serial);
  if (length > line_capacity) return;
  std::memcpy(entry + sizeof name - 1, serial, length + 1);
  _putenv(entry);
#else
  if (serial[0] == '\0') {
    unsetenv("ANDROID_SERIAL");
  } else {
    setenv("ANDROID_SERIAL", serial, 1);
  }
#endif
}

}  // namespace phone
