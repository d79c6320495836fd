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

// Where the phone's own error words are read, they come on the same pipe.
inline constexpr char errors_too[] = " 2>&1";

inline constexpr auto devices_query = join("adb devices", quiet_errors);
// Since Android 13 a listing without a user covers every user of the phone
// (a second space, a work profile, dual apps), and a package enabled in any
// of them is listed as enabled; the commands change the main user alone, so
// that is the user read.
inline constexpr auto enabled_query = join("adb shell pm list packages -e --user 0", quiet_errors);
// Every package the phone has, those removed for the user included.
inline constexpr auto known_query = join("adb shell pm list packages -u --user 0", quiet_errors);

// Which release adb is: it answers without its server, so it answers where
// the server cannot start.
inline constexpr auto version_query = join("adb version", quiet_errors);

// A query that lists a path where it is still there, with the phone's error
// words on the same output.
struct PathCheck {
  const char* query;
  const char* path;
};

}  // namespace adb
