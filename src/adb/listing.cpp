#include "adb/listing.hpp"

#include <cstring>

#include "system/lines.hpp"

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

bool lists_path(std::FILE* in, const char* path) {
  bool listed = false;
  sys::Line line;
  while (sys::read_line(in, line)) {
    if (!line.truncated && std::strcmp(line.text, path) == 0) listed = true;
  }
  return listed;
}

}  // namespace adb
