// Windows: a DLL of the system's own, loaded from the system folder only,
// never from beside the exe. The exe imports nothing but the core DLLs.
#pragma once

#include <windows.h>

#include "system/windows/handle.hpp"

namespace sys {

HMODULE system_library(const wchar_t* name);

// A system library loaded for a while, freed when its owner goes.
struct Library : Owned<HMODULE> {
  explicit Library(const wchar_t* name) : Owned(FreeLibrary, system_library(name)) {}
};

// A function of a library loaded at run time, in the documented way.
template <typename Function>
Function function_of(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace sys
