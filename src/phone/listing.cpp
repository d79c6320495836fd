#include "phone/listing.hpp"

#include <cstring>

#include "phone/output_lines.hpp"

namespace phone {
namespace {

constexpr char prefix[] = "package:";
constexpr std::size_t prefix_size = sizeof prefix - 1;

}  // namespace

Listing read_listing(std::FILE* in) {
  Listing listing;
  Line line;
  while (read_line(in, line)) {
    if (line.size < prefix_size || std::memcmp(line.text, prefix, prefix_size) != 0) continue;
    ++listing.packages;
    // A cut line is a package, but its name is not known.
    if (line.truncated) continue;
    for (std::size_t i = 0; i < package_count; ++i) {
      if (std::strcmp(line.text + prefix_size, packages[i].name) == 0) listing.named |= 1U << i;
    }
  }
  return listing;
}

}  // namespace phone
