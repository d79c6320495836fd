#include "dialogue/dialogue.hpp"

#include <cstdio>

#include "dialogue/answer.hpp"
#include "dialogue/listing.hpp"
#include "dialogue/platform.hpp"

namespace dialogue {
namespace {

// Long enough to read the closing remarks; the notice tells the user so.
constexpr unsigned closing_wait_ms = 30000;

// The phone's own word on the result: a command's exit status can claim a
// change the phone never made, or report as a failure one it had no need of.
bool phone_shows_done(const Program& program) {
  std::FILE* query = open_query(program.state_query);
  if (query == nullptr) return false;
  const Listing listing =
      read_listing(query, packages, sizeof packages / sizeof packages[0]);
  const bool query_ran = close_query(query);
  return query_ran && !listing.names_watched &&
         (!program.state_lists_some || listing.packages > 0);
}

}  // namespace

int run_dialogue(const Program& program) {
  find_adb_beside_program();
  screen::write_block(program.introduction);
  // The user reads the device list and decides; the program does not judge it.
  run_command(device_check);
  screen::write_block(screen::device_hint_block);

  // Only the first character is taken: whatever else was typed on that line
  // is what the answer read sees next.
  std::getchar();

  screen::write_block(program.plan);
  screen::write_block(program.confirmation);
  if (read_answer(stdin) != 1) return 0;

  screen::write_block(program.start);
  // A failed command must not stop the rest: each one is independent.
  bool done = true;
  for (std::size_t i = 0; i < program.commands.size; ++i) {
    const Command& command = program.commands.items[i];
    const bool succeeded = run_command(command.line);
    if (command.judged && !succeeded) done = false;
  }
  if (!phone_shows_done(program)) done = false;
  screen::write_block(done ? program.done_box : program.failed_box);
  screen::write_block(program.closing);
  sleep_ms(closing_wait_ms);
  return done ? 0 : 1;
}

}  // namespace dialogue
