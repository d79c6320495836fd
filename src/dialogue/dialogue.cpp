#include "dialogue/dialogue.hpp"

#include <cstdio>

#include "dialogue/answer.hpp"
#include "dialogue/commands.hpp"
#include "dialogue/platform.hpp"
#include "screen_texts/blocks.hpp"

namespace dialogue {
namespace {

// Long enough to read the closing remarks; the notice tells the user so.
constexpr unsigned closing_wait_ms = 30000;

}  // namespace

int run_dialogue() {
  screen::write_introduction_block();
  // The user reads the device list and decides; the program does not judge it.
  run_command(device_check);
  screen::write_device_hint_block();

  // Only the first character is taken: whatever else was typed on that line
  // is what the answer read sees next.
  std::getchar();

  screen::write_plan_block();
  screen::write_confirmation_block();
  if (read_answer(stdin) != 1) return 0;

  screen::write_start_block();
  // A failed command must not stop the rest: each one is independent.
  bool all_done = true;
  for (const char* line : optimisation_commands) {
    if (!run_command(line)) all_done = false;
  }
  screen::write_completion_box(all_done);
  screen::write_closing_block();
  sleep_ms(closing_wait_ms);
  return all_done ? 0 : 1;
}

}  // namespace dialogue
