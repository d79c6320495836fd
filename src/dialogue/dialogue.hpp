#pragma once

namespace dialogue {

// One whole run, from the first text to the exit status: 0 when the user
// quits or every optimisation command succeeded, 1 when any of them failed.
int run_dialogue();

}  // namespace dialogue
