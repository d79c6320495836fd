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
#include <cstdlib>
#include <initializer_list>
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

// A terminal is UTF-8 all but always today.
constexpr char utf8[] = "UTF-8";

// The user's locale as the environment names it, or null.
const char* locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// The charset a locale's name says, "zh_CN.UTF-8@euro" says UTF-8, or null
// where it says none.
const char* charset_named(const char* name) {
  static char charset[32];
  const char* dot = name == nullptr ? nullptr : std::strchr(name, '.');
  if (dot == nullptr) return nullptr;
  const std::size_t length = std::strcspn(dot + 1, "@");
  if (length == 0 || length >= sizeof charset) return nullptr;
  std::memcpy(charset, dot + 1, length);
  charset[length] = '\0';
  return charset;
}

// The charset the terminal shows: the user's locale's. The C locale's ASCII
// shows no Chinese, and it stands where no locale was chosen (scripts,
// containers, minimal systems): UTF-8 there. A locale the system lacks
// (one forwarded by ssh from another computer) still says the terminal's
// charset in its name.
const char* terminal_charset() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* const codeset = nl_langinfo(CODESET);
    const bool ascii = std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0;
    return ascii ? utf8 : codeset;
  }
  const char* const named = charset_named(locale_name());
  return named == nullptr ? utf8 : named;
}

// iconv_open's own way of saying no.
bool opened(iconv_t converter) {
  return converter != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
}

// GBK to the terminal's charset, or null when standard output is no terminal
// or iconv knows neither the charset nor UTF-8. Only the character type
// follows the user's locale, and only for this: the answer read keeps to its
// own rules.
iconv_t* converter() {
  static bool known = false;
  static iconv_t gbk_to_terminal;
  static bool usable = false;
  if (!known) {
    known = true;
    if (isatty(STDOUT_FILENO) == 1) {
      gbk_to_terminal = iconv_open(terminal_charset(), "GBK");
      if (!opened(gbk_to_terminal)) gbk_to_terminal = iconv_open(utf8, "GBK");
      usable = opened(gbk_to_terminal);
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
  if (!opened(to_gbk)) {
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
