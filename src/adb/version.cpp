#include "adb/version.hpp"

#include <cstring>

#include "system/lines/lines.hpp"

namespace adb {
namespace {

// A decimal number of at most six digits from text on, and where it ends;
// null where there is none.
const char* number(const char* text, unsigned& value) {
  value = 0;
  const char* at = text;
  while (*at >= '0' && *at <= '9' && at - text < 6) value = value * 10 + static_cast<unsigned>(*at++ - '0');
  return at == text ? nullptr : at;
}

// "34.0.3", then the build after a dash, or nothing.
Version release_in(const char* text) {
  Version version{false, 0, 0, 0};
  const char* at = number(text, version.major);
  if (at == nullptr || *at != '.') return version;
  at = number(at + 1, version.minor);
  if (at == nullptr || *at != '.') return version;
  at = number(at + 1, version.patch);
  version.known = at != nullptr && (*at == '\0' || *at == '-' || sys::is_space(*at));
  return version;
}

}  // namespace

Version read_version(std::FILE* in) {
  constexpr char heading[] = "Version ";
  Version version{false, 0, 0, 0};
  sys::Line line;
  while (sys::read_line(in, line)) {
    if (!line.truncated && !version.known && std::strncmp(line.text, heading, sizeof heading - 1) == 0) {
      version = release_in(line.text + sizeof heading - 1);
    }
  }
  return version;
}

}  // namespace adb
