// Which release of adb the programs run, as `adb version` says it.
#pragma once

#include <cstdio>

namespace adb {

// A platform-tools release: "Version 34.0.3-10161052" is 34.0.3.
struct Version {
  bool known;  // adb said one
  unsigned major;
  unsigned minor;
  unsigned patch;
};

constexpr bool at_least(const Version& version, const Version& release) {
  if (version.major != release.major) return version.major > release.major;
  if (version.minor != release.minor) return version.minor > release.minor;
  return version.patch >= release.patch;
}

// The first platform-tools release reported to fail on Windows older than
// 10 (7, 8 and 8.1): the server it starts dies at once. The later ones
// crash as they start.
inline constexpr Version first_not_before_windows_10{true, 34, 0, 5};
// A release known to run there, the one the box names (34.0.4 is reported
// both ways).
inline constexpr Version known_before_windows_10{true, 34, 0, 3};

// Reads what `adb version` prints to its end: "Android Debug Bridge version
// 1.0.41", then the release's line, "Version 34.0.3-10161052".
Version read_version(std::FILE* in);

}  // namespace adb
