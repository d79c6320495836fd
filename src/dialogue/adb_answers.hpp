#pragma once

#include "phone/answers.hpp"

namespace dialogue {

// The phone's policy on adb's real calls.
extern const phone::Answers adb_answers;

}  // namespace dialogue
