/*
 * Checks which number dialogue::read_user_choice takes from a stdio stream and which characters it
 * leaves there. Each table row becomes one named test: its input goes into a temporary file, the
 * function reads from the start, then rest_of drains what remains. Both reads move the same stream
 * position, so their order matters.
 */
#include "dialogue/user_choice.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

namespace {

struct AnswerCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string input;
  std::optional<int> answer;
  // A failed read may still consume input: "+\n" loses its sign and "2147483648\n" all its digits,
  // while "abc\n" stays whole.
  std::string left_unread;
};

// What the stream still holds after the read, so the test can see exactly
// where the read stopped.
std::string rest_of(std::FILE* in) {
  std::string rest;
  // An int keeps the byte 0xFF distinct from EOF.
  for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
    rest.push_back(static_cast<char>(c));
  }
  return rest;
}

const AnswerCase answer_cases[] = {
    {"one", "1\n", 1, "\n"},
    {"zero", "0\n", 0, "\n"},
    {"two", "2\n", 2, "\n"},
    {"minus_one", "-1\n", -1, "\n"},
    {"plus_one", "+1\n", 1, "\n"},
    {"leading_zero", "01\n", 1, "\n"},
    {"many_leading_zeros", "0000000000000000000000001\n", 1, "\n"},
    {"leading_spaces", "   1\n", 1, "\n"},
    {"empty_lines_skipped", "\n\n \t\n1\n", 1, "\n"},
    {"crlf_lines", "\r\n1\r\n", 1, "\r\n"},
    {"vertical_tab_and_form_feed", "\v\f1", 1, ""},
    {"letters_after", "1abc\n", 1, "abc\n"},
    {"decimal_point", "1.5\n", 1, ".5\n"},
    {"hex_prefix_reads_zero", "0x1\n", 0, "x1\n"},
    {"letters_only", "abc\n", std::nullopt, "abc\n"},
    {"sign_alone", "+\n", std::nullopt, "\n"},
    {"space_after_sign", "- 1\n", std::nullopt, " 1\n"},
    {"two_signs", "++1\n", std::nullopt, "+1\n"},
    // A GBK ideographic space is two bytes above 0x7F, not white space.
    {"gbk_space_is_not_space", "\xA1\xA1" "1\n", std::nullopt,
     "\xA1\xA1" "1\n"},
    {"int_max", "2147483647\n", INT_MAX, "\n"},
    {"int_min", "-2147483648\n", INT_MIN, "\n"},
    {"just_above_int_max", "2147483648\n", std::nullopt, "\n"},
    {"just_below_int_min", "-2147483649\n", std::nullopt, "\n"},
    {"eleven_nines", "99999999999\n", std::nullopt, "\n"},
    // Numbers that wrap to 1 in 32 or 64 bits must not pass for 1.
    {"wraps_to_one_in_32_bits", "4294967297\n", std::nullopt, "\n"},
    {"wraps_to_one_in_64_bits", "18446744073709551617\n", std::nullopt, "\n"},
    {"long_overflow_consumes_all_digits",
     "123456789012345678901234567890123456789x", std::nullopt, "x"},
    {"number_then_end", "1", 1, ""},
    {"empty_input", "", std::nullopt, ""},
    {"white_space_then_end", " \n\n", std::nullopt, ""},
    {"sign_then_end", "-", std::nullopt, ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in AnswerCase's namespace.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AnswerRead : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerRead, TakesTheNumberAndLeavesTheRest) {
  const AnswerCase& c = GetParam();
  // The file is opened in binary update mode, so "\r\n" is stored unchanged.
  std::FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  std::fwrite(c.input.data(), 1, c.input.size(), in);
  // Switching from writing to reading needs a repositioning call.
  std::rewind(in);

  // EXPECT lets a mismatch continue to fclose.
  EXPECT_EQ(dialogue::read_user_choice(in), c.answer);
  EXPECT_EQ(rest_of(in), c.left_unread);
  std::fclose(in);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerRead, testing::ValuesIn(answer_cases),
                         [](const testing::TestParamInfo<AnswerCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
