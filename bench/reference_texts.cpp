// Writes, as a C header, the bytes that the program's first four blocks put
// on the console, so that the reference program writes exactly the same.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "screen_texts/blocks.hpp"

namespace {

// Points descriptor 1 at a temporary file while the block is written, then restores it and reads
// the file back.
std::string captured(const screen::Block& block) {
  std::FILE* file = std::tmpfile();
  const int saved = dup(STDOUT_FILENO);
  // Text already buffered must leave first, or it would land in the file.
  std::fflush(stdout);
  dup2(fileno(file), STDOUT_FILENO);
  screen::write_block(block);
  // The block's buffered bytes must reach the file before descriptor 1 is restored, or they would
  // go into the header.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  // The duplicated descriptor shares its offset with file, which now stands at the end.
  std::rewind(file);
  std::string bytes;
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) bytes.push_back(static_cast<char>(c));
  std::fclose(file);
  return bytes;
}

void print_c_string(const char* name, const std::string& bytes) {
  std::printf("static const char %s[] = \"", name);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      // Closes the literal and opens another on the next line; the compiler joins adjacent
      // literals.
      std::printf("\\n\"\n    \"");
    } else if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\' && byte != '?') {
      std::putchar(byte);
    } else {
      // Three octal digits, the most an escape takes, keep a digit that follows out of it: 0xE2
      // becomes \342. Question marks come here too, so that no trigraph forms.
      std::printf("\\%03o", byte);
    }
  }
  std::printf("\";\n");
}

}  // namespace

int main() {
  const std::string introduction = captured(screen::introduction_block);
  const std::string device_hint = captured(screen::device_hint_block);
  const std::string plan = captured(screen::plan_block);
  const std::string confirmation = captured(screen::confirmation_block);
  std::printf("/* Made by reference_texts at build time. */\n");
  print_c_string("introduction_block", introduction);
  print_c_string("device_hint_block", device_hint);
  print_c_string("plan_block", plan);
  print_c_string("confirmation_block", confirmation);
  return 0;
}
