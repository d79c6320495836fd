// The seven blocks of the dialogue, one operation each. Every operation writes
// to standard output and returns with all it wrote flushed to the console.
#pragma once

namespace screen {

void write_introduction_block();
void write_device_hint_block();
void write_plan_block();
void write_confirmation_block();
void write_start_block();
// all_done is false when any optimisation command failed: the box then says
// so instead of announcing success.
void write_completion_box(bool all_done);
void write_closing_block();

}  // namespace screen
