#include "screen_texts/console.hpp"

#include <cstdio>
#include <cstring>
#include <cwchar>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#endif

namespace screen {
namespace {

// More than the longest text needs, in characters or converted bytes; a text
// that would not fit goes out as bytes.
constexpr int capacity = 512;

#ifdef _WIN32

// The console standard output is on, or null when it is a pipe or a file.
HANDLE console() {
  static bool known = false;
  static HANDLE handle = nullptr;
  if (!known) {
    known = true;
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) handle = output;
  }
  return handle;
}

// Characters to the console, or false where standard output is none.
bool write_to_console(const wchar_t* wide, std::size_t length) {
  HANDLE output = console();
  if (output == nullptr) return false;
  // What the runtime still holds must reach the console first.
  std::fflush(stdout);
  DWORD written = 0;
  return WriteConsoleW(output, wide, static_cast<DWORD>(length), &written, nullptr) != 0;
}

bool write_as_characters(const char* gbk) {
  if (console() == nullptr) return false;
  wchar_t wide[capacity];
  const int size = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk, -1, wide, capacity);
  return size > 0 && write_to_console(wide, static_cast<std::size_t>(size - 1));
}

#else

// GBK to the terminal's charset, or null when standard output is no terminal
// or iconv does not know the charset. Only the character type follows the
// user's locale, and only for this: the answer read keeps to its own rules.
iconv_t* converter() {
  static bool known = false;
  static iconv_t gbk_to_terminal;
  static bool usable = false;
  if (!known) {
    known = true;
    if (isatty(STDOUT_FILENO) == 1 && std::setlocale(LC_CTYPE, "") != nullptr) {
      gbk_to_terminal = iconv_open(nl_langinfo(CODESET), "GBK");
      // iconv_open's own way of saying no.
      usable = gbk_to_terminal != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
    }
  }
  return usable ? &gbk_to_terminal : nullptr;
}

bool write_as_characters(const char* gbk) {
  iconv_t* const gbk_to_terminal = converter();
  if (gbk_to_terminal == nullptr) return false;
  char converted[capacity];
  char* in = const_cast<char*>(gbk);
  std::size_t in_left = std::strlen(gbk);
  char* out = converted;
  std::size_t out_left = sizeof converted;
  iconv(*gbk_to_terminal, nullptr, nullptr, nullptr, nullptr);
  if (iconv(*gbk_to_terminal, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) ||
      iconv(*gbk_to_terminal, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) {
    return false;
  }
  std::fwrite(converted, 1, sizeof converted - out_left, stdout);
  return true;
}

#endif

}  // namespace

void write_text(const char* gbk) {
  if (!write_as_characters(gbk)) std::fputs(gbk, stdout);
}

#ifdef _WIN32

void write_native(const wchar_t* text) {
  if (write_to_console(text, std::wcslen(text))) return;
  // Three bytes a character is more than GBK ever takes.
  static char gbk[3 * 32768];
  if (WideCharToMultiByte(936, 0, text, -1, gbk, sizeof gbk, "?", nullptr) > 0) {
    std::fputs(gbk, stdout);
  }
}

#else

void write_native(const char* text) {
  // A terminal shows the user's charset, which the path is in already.
  if (isatty(STDOUT_FILENO) == 1) {
    std::fputs(text, stdout);
    return;
  }
  // Paths on Linux are UTF-8 by custom.
  iconv_t to_gbk = iconv_open("GBK", "UTF-8");
  if (to_gbk == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    std::fputs(text, stdout);
    return;
  }
  char* in = const_cast<char*>(text);
  std::size_t in_left = std::strlen(text);
  while (in_left > 0) {
    char converted[capacity];
    char* out = converted;
    std::size_t out_left = sizeof converted;
    const std::size_t result = iconv(to_gbk, &in, &in_left, &out, &out_left);
    std::fwrite(converted, 1, sizeof converted - out_left, stdout);
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character GBK lacks, or bytes that are no UTF-8: one "?" for the
    // whole sequence.
    std::fputc('?', stdout);
    do {
      ++in;
      --in_left;
    } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0U) == 0x80U);
  }
  iconv_close(to_gbk);
}

#endif

void write_line_end() {
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace screen
