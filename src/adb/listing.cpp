#include "adb/listing.hpp"

#include <cstring>

#include "system/lines/lines.hpp"

namespace adb {
namespace {

constexpr char prefix[] = "package:";
constexpr std::size_t prefix_size = sizeof prefix - 1;

}  // namespace

Listing read_listing(std::FILE* in, const char* const* names, std::size_t count) {
  Listing listing;
  sys::Line line;
  while (sys::read_line(in, line)) {
    if (line.size < prefix_size || std::memcmp(line.text, prefix, prefix_size) != 0) continue;
    ++listing.packages;
    // A cut line is a package, but its name is not known.
    if (line.truncated) continue;
    for (std::size_t i = 0; i < count; ++i) {
      if (std::strcmp(line.text + prefix_size, names[i]) == 0) listing.named |= 1U << i;
    }
  }
  return listing;
}

Presence read_presence(std::FILE* in, const char* path) {
  // toybox's "ls: PATH: No such file or directory", toolbox's without "ls: ":
  // both name the path. adb's own errors never do.
  constexpr char no_such[] = "No such file or directory";
  bool listed = false;
  bool absent = false;
  sys::Line line;
  while (sys::read_line(in, line)) {
    if (line.truncated || std::strstr(line.text, path) == nullptr) continue;
    if (std::strstr(line.text, no_such) != nullptr) {
      absent = true;
    } else {
      listed = true;
    }
  }
  return listed ? Presence::listed : absent ? Presence::absent : Presence::unsaid;
}

}  // namespace adb
