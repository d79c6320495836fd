#pragma once

namespace dialogue {

// Runs one line through the command interpreter and waits for it. True only
// when the interpreter ran it and it ended normally with status 0.
bool run_command(const char* line);

void sleep_ms(unsigned milliseconds);

}  // namespace dialogue
