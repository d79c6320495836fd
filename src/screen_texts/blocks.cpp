#include "screen_texts/blocks.hpp"

#include <cstdio>

#include "screen_texts/console.hpp"

namespace screen {

void write_block(const Block& block) {
  for (std::size_t i = 0; i < block.size; ++i) {
    const char* item = block.items[i];
    if (item != items::LE) {
      write_text(item);
    } else {
      write_line_end();
    }
  }
  // A block may end on a prompt that the user must see before the program
  // starts to wait, so the last text is never left in the buffer.
  std::fflush(stdout);
}

}  // namespace screen
