// Differential fuzzing of the read of the user's choice: any bytes as standard input, the
// program's verdict against a reading written the obvious way with the C
// library. They must agree on the number (or its absence) and on where the
// read stopped, since what it leaves is what a later read would see.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "dialogue/user_choice.hpp"

namespace {

struct Verdict {
  std::optional<int> answer;
  std::size_t stopped_at;  // index of the first byte left unread
};

Verdict oracle(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && std::isspace(data[i])) ++i;  // the C locale's set
  const std::size_t number = i;
  if (i < size && (data[i] == '+' || data[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < size && std::isdigit(data[i])) ++i;
  if (i == digits) return {std::nullopt, digits};

  const std::string text(reinterpret_cast<const char*>(data) + number, i - number);
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return {std::nullopt, i};
  return {static_cast<int>(value), i};
}

[[noreturn]] void mismatch(const char* what, const std::uint8_t* data, std::size_t size) {
  std::fprintf(stderr, "answer read and oracle disagree on %s for %zu bytes:", what, size);
  for (std::size_t i = 0; i < size; ++i) std::fprintf(stderr, " %02x", data[i]);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // fmemopen wants a buffer it may treat as its own.
  std::string input(reinterpret_cast<const char*>(data), size);
  std::FILE* in = fmemopen(input.data(), size, "r");
  if (in == nullptr) std::abort();

  const std::optional<int> answer = dialogue::read_user_choice(in);
  std::string rest;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) rest.push_back(static_cast<char>(c));
  std::fclose(in);

  const Verdict expected = oracle(data, size);
  if (answer != expected.answer) mismatch("the number", data, size);
  if (rest != input.substr(expected.stopped_at)) mismatch("what is left unread", data, size);
  return 0;
}
