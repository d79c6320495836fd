#include "dialogue/dialogue.hpp"

#include <cstdio>

#include "dialogue/answer.hpp"
#include "dialogue/listing.hpp"
#include "dialogue/platform.hpp"
#include "dialogue/reason.hpp"

namespace dialogue {
namespace {

using screen::items::LE;

// Long enough to read the closing remarks; the notice tells the user so.
constexpr unsigned closing_wait_ms = 30000;

// Reads one pm listing; true only when its query exited with status 0.
bool ask(const char* query_line, Listing& listing) {
  std::FILE* query = open_query(query_line);
  if (query == nullptr) return false;
  listing = read_listing(query);
  return close_query(query) == 0;
}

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
  const bool enabled_read = ask(enabled_query, enabled) && enabled.packages > 0;
  if (program.known_query == nullptr) return {enabled_read, enabled.named};
  Listing known;
  const bool known_read = ask(program.known_query, known);
  return {enabled_read && known_read, known.named & ~enabled.named};
}

// Each line shows whose removal the phone's answer that follows is about.
void remove_for_user(const char* const* removals, PackageSet refused) {
  screen::write_block(screen::fallback_block);
  for (std::size_t i = 0; i < package_count; ++i) {
    if ((refused & (1U << i)) == 0) continue;
    const char* const name[] = {packages[i], ": "};
    screen::write_block(screen::block_of(name));
    run_command(removals[i]);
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
  screen::write_block(screen::failed_box_end);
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
  bool judged_failed = false;
  for (std::size_t i = 0; i < program.commands.size; ++i) {
    const Command& command = program.commands.items[i];
    if (run_command(command.line) != 0 && command.judged) judged_failed = true;
  }
  PhoneState phone = read_phone(program);
  if (program.fallback != nullptr && phone.read && phone.not_as_wanted != 0) {
    remove_for_user(program.fallback, phone.not_as_wanted);
    phone = read_phone(program);
  }

  const bool done = phone.read && phone.not_as_wanted == 0 && !judged_failed;
  if (done) {
    screen::write_block(program.done_box);
  } else {
    write_failed_box(program.failed_heading, find_cause(phone.not_as_wanted, judged_failed));
  }
  screen::write_block(program.closing);
  sleep_ms(closing_wait_ms);
  return done ? 0 : 1;
}

}  // namespace dialogue
