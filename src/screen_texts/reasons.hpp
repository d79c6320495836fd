// What the box says for each reason a run is not done: one text each, which
// says what to do about it.
#pragma once

#include "phone/words.hpp"

namespace screen {

const char* reason_text(phone::Reason reason);

}  // namespace screen
