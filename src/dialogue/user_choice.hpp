#pragma once

#include <cstdio>
#include <optional>

namespace dialogue {

// The user's choice at the prompt: one decimal integer, read the way a
// console user types it: leading white
// space (line ends included) is skipped, then an optional sign and digits up
// to the first character that is not a digit, which is left unread. Returns
// no value when no number is found, the number does not fit in 32 signed
// bits, or the input ends first.
std::optional<int> read_user_choice(std::FILE* in);

}  // namespace dialogue
