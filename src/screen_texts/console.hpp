// The one way a text reaches standard output. A console or terminal is shown
// the characters a text encodes, converted for it, whatever its code page or
// charset; a pipe or a file gets the text's GBK bytes, unchanged.
#pragma once

namespace screen {

void write_text(const char* gbk);

// A newline, then a flush.
void write_line_end();

}  // namespace screen
