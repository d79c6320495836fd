// The catalogue is kept in UTF-8 and written as GBK by the build: the bytes
// the programs write stay those they always wrote. A change to a text must
// change the fingerprint here on purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "screen_texts/texts.hpp"

namespace {

// FNV-1a over every text's bytes, each followed by a NUL.
std::uint64_t fingerprint() {
  std::uint64_t hash = 0xcbf29ce484222325U;
  for (const char* text : texts::all) {
    for (std::size_t i = 0; i <= std::strlen(text); ++i) {
      hash ^= static_cast<unsigned char>(text[i]);
      hash *= 0x100000001b3U;
    }
  }
  return hash;
}

TEST(Catalogue, WritesTheSameBytes) {
  EXPECT_EQ(sizeof texts::all / sizeof texts::all[0], 64U);
  EXPECT_EQ(fingerprint(), 0x95b87d6874817851U);
  // Two of the GBK forms, byte for byte.
  EXPECT_STREQ(texts::input_prompt, "\xC7\xEB\xCA\xE4\xC8\xEB:");
  EXPECT_EQ(std::strlen(texts::author_line), 32U);
}

}  // namespace
