#include "dialogue/devices.hpp"

#include <cstddef>
#include <cstring>

#include "dialogue/output_lines.hpp"

namespace dialogue {

Attached read_devices(std::FILE* in) {
  std::size_t count = 0;
  Attached first = Attached::none;
  Line line;
  while (read_line(in, line)) {
    const char* const tab = std::strchr(line.text, '\t');
    if (tab == nullptr) continue;
    if (++count > 1) continue;
    // A cut line's state is not known, and so is none of the two it is
    // compared with.
    const char* const state = line.truncated ? "" : tab + 1;
    first = std::strcmp(state, "device") == 0         ? Attached::ready
            : std::strcmp(state, "unauthorized") == 0 ? Attached::unauthorized
                                                      : Attached::other_state;
  }
  return count > 1 ? Attached::several : first;
}

}  // namespace dialogue
