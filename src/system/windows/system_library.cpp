#include "system/windows/system_library.hpp"

namespace sys {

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

}  // namespace sys
