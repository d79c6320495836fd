#include "dialogue/listing.hpp"

#include <cstring>

namespace dialogue {
namespace {

constexpr char prefix[] = "package:";
constexpr std::size_t prefix_size = sizeof prefix - 1;

// Far longer than any package name pm can print; a longer line is still
// counted as a package, but its name is never taken for a watched one.
constexpr std::size_t line_capacity = 512;

void judge_line(char* line, std::size_t size, bool truncated, const char* const* watched,
                std::size_t watched_count, Listing& listing) {
  while (size > 0 && line[size - 1] == '\r') line[--size] = '\0';
  if (size < prefix_size || std::memcmp(line, prefix, prefix_size) != 0) return;
  ++listing.packages;
  if (truncated) return;
  const char* name = line + prefix_size;
  for (std::size_t i = 0; i < watched_count; ++i) {
    if (std::strcmp(name, watched[i]) == 0) listing.names_watched = true;
  }
}

}  // namespace

Listing read_listing(std::FILE* in, const char* const* watched, std::size_t watched_count) {
  Listing listing;
  char line[line_capacity + 1];
  std::size_t size = 0;
  bool truncated = false;
  for (int c = std::getc(in);; c = std::getc(in)) {
    if (c == '\n' || c == EOF) {
      line[size] = '\0';
      if (size > 0 || truncated) judge_line(line, size, truncated, watched, watched_count, listing);
      if (c == EOF) break;
      size = 0;
      truncated = false;
    } else if (size < line_capacity) {
      line[size++] = static_cast<char>(c);
    } else {
      truncated = true;
    }
  }
  return listing;
}

}  // namespace dialogue
