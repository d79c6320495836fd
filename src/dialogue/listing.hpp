#pragma once

#include <cstddef>
#include <cstdio>

namespace dialogue {

struct Listing {
  std::size_t packages = 0;  // lines that name a package
  bool names_watched = false;  // one of them is one of the watched packages
};

// Reads what `pm list packages` prints, one "package:<name>" line each, to
// its end. Lines may end in CR LF (a legacy shell); lines of anything else,
// errors say, are not packages.
Listing read_listing(std::FILE* in, const char* const* watched, std::size_t watched_count);

}  // namespace dialogue
