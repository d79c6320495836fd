#include "dialogue/dialogue.hpp"

#include <cstdio>

#include "adb/run.hpp"
#include "dialogue/closing_wait.hpp"
#include "dialogue/real_adb.hpp"
#include "dialogue/user_choice.hpp"
#include "phone/cause.hpp"
#include "phone/phone_choice.hpp"
#include "phone/verdict.hpp"
#include "screen_texts/console.hpp"
#include "screen_texts/reasons.hpp"
#include "system/console/console_mode.hpp"
#include "system/environment.hpp"

namespace dialogue {
namespace {

using phone::Cause;
using phone::package_count;
using phone::PackageSet;
using phone::packages;
using screen::items::LE;

// A package command, its output on the console; notes the package where the
// phone never answered it.
void run_for(std::size_t package, const char* line, phone::CommandResults& results) {
  bool wrote = false;
  const sys::Outcome outcome = adb::run_passed_on(line, wrote);
  if (!phone::answered_by_phone(outcome, wrote)) {
    results.unanswered |= 1U << package;
  }
}

// Each line shows whose removal the phone's answer that follows is about.
void remove_for_user(PackageSet refused, phone::CommandResults& results) {
  screen::write_block(screen::fallback_block);
  for (std::size_t i = 0; i < package_count && !adb::call_was_ended(); ++i) {
    if ((refused & (1U << i)) == 0) continue;
    const char* const name[] = {packages[i].name, ": "};
    screen::write_block(screen::block_of(name));
    run_for(i, packages[i].remove, results);
  }
}

void write_failed_box(const char* heading, const Cause& cause) {
  const char* const top[] = {LE, texts::rule_dashes, LE, heading, LE,
                             screen::reason_text(cause.reason), LE};
  screen::write_block(screen::block_of(top));
  for (std::size_t i = 0; i < package_count; ++i) {
    if ((cause.packages & (1U << i)) == 0) continue;
    const char* const line[] = {"  ", packages[i].name, LE};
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
  // The box can be selected and copied while it waits.
  sys::give_console_back();
  closing_wait();
  return status;
}

// The program's commands, in order: a failed one does not stop the rest, as
// each is independent; one that adb never finished stops everything. Then
// the phone is asked whether each removal's path is gone: where it can be
// asked, its word alone decides, as a removal that adb failed, or that
// ended with a status, may still have left nothing.
phone::CommandResults run_commands(const Program& program) {
  phone::CommandResults results{0, phone::CheckedResult::done};
  for (std::size_t p = 0; p < package_count; ++p) {
    for (std::size_t i = 0; i < program.steps.size && !adb::call_was_ended(); ++i) {
      run_for(p, packages[p].*program.steps.items[i], results);
    }
  }
  for (std::size_t i = 0; i < program.after.size && !adb::call_was_ended(); ++i) {
    adb::run_command(program.after.items[i].command);
  }
  results.checked = phone::check_removals(real_adb, program.after);
  return results;
}

}  // namespace

int run_dialogue(const Program& program) {
  sys::prefer_own_folder();
  screen::write_block(program.introduction);
  // A click in the window must not hold a call or an answer.
  sys::turn_quick_edit_off();
  const phone::Computer computer = this_computer();
  // The user reads the device list and decides; the program does not judge
  // it here, as the phone may still be plugged in during the pause. Only an
  // adb that does not answer at all stops the run right here.
  if (adb::run_command(device_check).end == sys::End::past_limit) {
    write_failed_box(program.not_started_heading, phone::cause_of(real_adb, computer, phone::Reason::adb_silent));
    return close_run(program, 1);
  }
  screen::write_block(screen::device_hint_block);

  // Only the first character is taken: whatever else was typed on that line
  // is what the answer read sees next.
  std::getchar();

  screen::write_block(program.plan);
  screen::write_block(program.confirmation);
  if (read_user_choice(stdin) != 1) {
    sys::give_console_back();
    return 0;
  }

  screen::write_block(program.start);
  // Looks before acting: finds the phone the user means and aims every later
  // adb call at it.
  static phone::PhoneChoice choice;
  if (const auto cause = phone::choose_phone(real_adb, computer, choice)) {
    write_failed_box(program.not_started_heading, *cause);
    return close_run(program, 1);
  }

  phone::CommandResults results = run_commands(program);
  phone::PhoneState state = phone::read_phone(real_adb, program.wanted);
  if (program.fallback == Fallback::remove_for_user && state.read && state.not_as_wanted != 0) {
    remove_for_user(state.not_as_wanted, results);
    state = phone::read_phone(real_adb, program.wanted);
  }

  const phone::Reading reading{program.wanted, program.after};
  if (const auto cause = phone::final_verdict(real_adb, computer, choice, reading, state, results)) {
    write_failed_box(program.failed_heading, *cause);
    return close_run(program, 1);
  }
  screen::write_block(program.done_box);
  return close_run(program, 0);
}

}  // namespace dialogue
