// A path as the system gives it: UTF-16 on Windows, bytes elsewhere.
#pragma once

namespace sys {

#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

}  // namespace sys
