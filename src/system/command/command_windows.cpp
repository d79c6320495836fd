// The file cmd.exe runs for a command, as the programs' own calls get it.
#include <windows.h>

#include <cstddef>

#include "system/command/command.hpp"
#include "system/command/command_rules.hpp"
#include "system/windows/handle.hpp"

namespace sys {
namespace {

// A path Windows allows, with its long form.
constexpr DWORD path_capacity = 32768;

// A file's identity: its volume and its index there.
bool identity_of(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info) {
  const Handle file(CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.held() && GetFileInformationByHandle(file.get(), &info) != 0;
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
