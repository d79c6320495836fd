// The one way a text reaches standard output. A console or terminal is shown
// the characters a text encodes, converted for it, whatever its code page or
// charset; a pipe or a file gets the text's GBK bytes, unchanged.
#pragma once

namespace screen {

void write_text(const char* gbk);

// A newline, then a flush.
void write_line_end();

// A text from the system, a file's path say, in the system's own form:
// UTF-16 on Windows, bytes in the user's charset elsewhere. A console or
// terminal is shown its characters; a pipe or a file gets it as GBK, with
// "?" for a character GBK lacks.
#ifdef _WIN32
void write_native(const wchar_t* text);
#else
void write_native(const char* text);
#endif

}  // namespace screen
