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

// Whether a command's output holds the path on a line of its own, read to
// its end.
bool lists_path(std::FILE* in, const char* path);

}  // namespace adb
