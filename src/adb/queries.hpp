// The queries: adb command lines whose output the program reads and never
// shows. Their error output is dropped too: a failed query already tells.
#pragma once

#include <cstddef>

namespace adb {

// Two constant strings joined at compile time into one.
template <std::size_t A, std::size_t B>
struct Joined {
  char text[A + B - 1];
};

template <std::size_t A, std::size_t B>
constexpr Joined<A, B> join(const char (&a)[A], const char (&b)[B]) {
  Joined<A, B> joined{};
  for (std::size_t i = 0; i + 1 < A; ++i) joined.text[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) joined.text[A - 1 + i] = b[i];
  return joined;
}

// What a quiet query adds to its line.
#ifdef _WIN32
inline constexpr char quiet_errors[] = " 2>NUL";
#else
inline constexpr char quiet_errors[] = " 2>/dev/null";
#endif

inline constexpr auto devices_query = join("adb devices", quiet_errors);
inline constexpr auto enabled_query = join("adb shell pm list packages -e", quiet_errors);
// Every package the phone has, those removed for the user included.
inline constexpr auto known_query = join("adb shell pm list packages -u", quiet_errors);

// A query that lists a path where it is still there.
struct PathCheck {
  const char* query;
  const char* path;
};

}  // namespace adb
