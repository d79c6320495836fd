#pragma once

#include "dialogue/commands.hpp"

namespace dialogue {

// Why a run is not done: a text that says what to do about it, and the
// packages it names, if any.
struct Cause {
  const char* reason;
  PackageSet packages;
};

// Asks adb, quietly, which devices it sees. Where one phone is ready, the
// cause lies on the phone: the packages not as the program wants them, or a
// judged command that failed (the optimiser's folder removal).
Cause find_cause(PackageSet not_as_wanted, bool judged_command_failed);

}  // namespace dialogue
