#pragma once

#include "dialogue/program.hpp"

namespace dialogue {

// One whole run, from the first text to the exit status: 0 when the user
// quits or the phone shows the work done, 1 when it does not.
int run_dialogue(const Program& program);

}  // namespace dialogue
