#include "system/windows_version.hpp"

#ifdef _WIN32
#include <windows.h>

#include "system/windows/system_library.hpp"
#endif

namespace sys {

bool windows_before_10() {
#ifdef _WIN32
  // ntdll's own answer: GetVersionEx answers only as far as the manifest
  // names Windows' versions.
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto get_version = ntdll == nullptr ? nullptr : function_of<GetVersion>(ntdll, "RtlGetVersion");
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return get_version != nullptr && get_version(&version) == 0 && before_windows_10(version.dwMajorVersion);
#else
  return false;
#endif
}

}  // namespace sys
