#include "dialogue/dialogue.hpp"

#include <cstdio>

#include "dialogue/answer.hpp"
#include "dialogue/sleep.hpp"
#include "phone/choice.hpp"
#include "phone/listing.hpp"
#include "phone/calls.hpp"
#include "phone/platform.hpp"
#include "phone/queries.hpp"
#include "screen_texts/console.hpp"

namespace dialogue {
namespace {

using phone::Cause;
using phone::Listing;
using phone::package_count;
using phone::PackageSet;
using phone::packages;
using screen::items::LE;

// Long enough to read the closing remarks; the notice tells the user so.
constexpr unsigned closing_wait_ms = 30000;

// The phone's own word on the result: a command's exit status can claim a
// change the phone never made, or report as a failure one it had no need of.
struct PhoneState {
  bool read;                // every query ran and the phone listed packages
  PackageSet not_as_wanted;  // as the last listings show them
};

PhoneState read_phone(const Program& program) {
  Listing enabled;
  // A working phone always has enabled packages, so an empty list of them
  // means the query never really ran.
  const bool enabled_read = phone::ask(phone::enabled_query, enabled) && enabled.packages > 0;
  if (program.known_query == nullptr) return {enabled_read, enabled.named};
  Listing known;
  const bool known_read = phone::ask(program.known_query, known);
  return {enabled_read && known_read, known.named & ~enabled.named};
}

// Each line shows whose removal the phone's answer that follows is about.
void remove_for_user(const char* const* removals, PackageSet refused) {
  screen::write_block(screen::fallback_block);
  for (std::size_t i = 0; i < package_count && !phone::call_was_ended(); ++i) {
    if ((refused & (1U << i)) == 0) continue;
    const char* const name[] = {packages[i], ": "};
    screen::write_block(screen::block_of(name));
    phone::run_command(removals[i]);
  }
}

void write_failed_box(const char* heading, const Cause& cause) {
  const char* const top[] = {LE, texts::rule_dashes, LE, heading, LE, cause.reason, LE};
  screen::write_block(screen::block_of(top));
  for (std::size_t i = 0; i < package_count; ++i) {
    if ((cause.packages & (1U << i)) == 0) continue;
    const char* const line[] = {"  ", packages[i], LE};
    screen::write_block(screen::block_of(line));
  }
  if (cause.port_holder != nullptr) {
    const char* const start[] = {"  ", texts::port_holder};
    screen::write_block(screen::block_of(start));
    screen::write_native(cause.port_holder);
    screen::write_line_end();
  }
  screen::write_block(screen::failed_box_end);
}

// Every run that got past the answer ends the same way, its result on the
// console for the whole wait; the remarks on how well it went follow a run
// that is done only.
int close_run(const Program& program, int status) {
  screen::write_block(status == 0 ? program.closing : program.not_done_closing);
  sleep_ms(closing_wait_ms);
  return status;
}

}  // namespace

int run_dialogue(const Program& program) {
  phone::find_adb_beside_program();
  screen::write_block(program.introduction);
  // The user reads the device list and decides; the program does not judge
  // it here, as the phone may still be plugged in during the pause. Only an
  // adb that does not answer at all stops the run right here.
  if (phone::run_command(device_check) == phone::ended) {
    write_failed_box(program.not_started_heading, phone::cause_of(texts::reason_adb_silent));
    return close_run(program, 1);
  }
  screen::write_block(screen::device_hint_block);

  // Only the first character is taken: whatever else was typed on that line
  // is what the answer read sees next.
  std::getchar();

  screen::write_block(program.plan);
  screen::write_block(program.confirmation);
  if (read_answer(stdin) != 1) return 0;

  screen::write_block(program.start);
  // Looks before acting: finds the phone the user means and aims every later
  // adb call at it.
  static phone::Known known;
  if (const char* const reason = phone::choose_phone(known)) {
    write_failed_box(program.not_started_heading, phone::cause_of(reason));
    return close_run(program, 1);
  }

  // A failed command must not stop the rest: each one is independent. One
  // that adb never finished stops everything.
  bool judged_failed = false;
  for (std::size_t i = 0; i < program.commands.size && !phone::call_was_ended(); ++i) {
    const Command& command = program.commands.items[i];
    if (phone::run_command(command.line) != 0 && command.judged) judged_failed = true;
  }
  PhoneState state = read_phone(program);
  if (program.fallback != nullptr && state.read && state.not_as_wanted != 0) {
    remove_for_user(program.fallback, state.not_as_wanted);
    state = read_phone(program);
  }

  if (phone::call_was_ended()) {
    write_failed_box(program.failed_heading, phone::cause_of(texts::reason_adb_silent));
    return close_run(program, 1);
  }
  if (!state.read || state.not_as_wanted != 0 || judged_failed) {
    write_failed_box(program.failed_heading,
                     phone::find_cause(known, state.not_as_wanted, judged_failed));
    return close_run(program, 1);
  }
  screen::write_block(program.done_box);
  return close_run(program, 0);
}

}  // namespace dialogue
