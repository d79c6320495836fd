#pragma once

#include <cstddef>
#include <cstdio>

namespace adb {

struct Listing {
  std::size_t packages = 0;  // lines that name a package
  unsigned named = 0;        // bit i: names[i] is among them
};

// Reads what `pm list packages` prints, one "package:<name>" line each, to
// its end, looking for the given names (at most 32). Lines of anything
// else, errors say, are not packages.
Listing read_listing(std::FILE* in, const char* const* names, std::size_t count);

// What a listing of one path (ls -d, its errors on the same output) says of
// that path.
enum class Presence {
  listed,  // listed, or spoken of as other than absent: "Permission denied"
  absent,  // "No such file or directory", the phone's own word for it
  unsaid,  // not named at all: adb's own error, or no output
};

// Reads the listing to its end.
Presence read_presence(std::FILE* in, const char* path);

}  // namespace adb
