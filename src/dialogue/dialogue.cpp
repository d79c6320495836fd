#include "dialogue/dialogue.hpp"

#include <cstdio>

#include "adb/reads.hpp"
#include "adb/run.hpp"
#include "dialogue/adb_answers.hpp"
#include "dialogue/answer.hpp"
#include "dialogue/sleep.hpp"
#include "phone/choice.hpp"
#include "system/console/console_mode.hpp"
#include "system/environment.hpp"
#include "screen_texts/console.hpp"
#include "screen_texts/reasons.hpp"

namespace dialogue {
namespace {

using phone::Cause;
using phone::package_count;
using phone::PackageSet;
using phone::packages;
using screen::items::LE;

// Long enough to read the closing remarks; the notice tells the user so.
constexpr unsigned closing_wait_ms = 30000;

// A package command, its output on the console; notes the package where the
// phone never answered it.
void run_for(std::size_t package, const char* line, phone::Said& said) {
  bool wrote = false;
  const sys::Outcome outcome = adb::run_passed_on(line, wrote);
  if (!phone::answered_by_phone(outcome, wrote)) {
    said.unanswered |= 1U << package;
  }
}

// Each line shows whose removal the phone's answer that follows is about.
void remove_for_user(PackageSet refused, phone::Said& said) {
  screen::write_block(screen::fallback_block);
  for (std::size_t i = 0; i < package_count && !adb::call_was_ended(); ++i) {
    if ((refused & (1U << i)) == 0) continue;
    const char* const name[] = {packages[i].name, ": "};
    screen::write_block(screen::block_of(name));
    run_for(i, packages[i].remove, said);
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
  sleep_ms(closing_wait_ms);
  return status;
}

// What a judged command's check says of it, the command having worked.
phone::Judged checked(const adb::PathCheck& check) {
  switch (adb::check_path(check)) {
    case adb::Presence::absent:
      return phone::Judged::done;
    case adb::Presence::listed:
      return phone::Judged::failed;
    case adb::Presence::unsaid:
      break;
  }
  return phone::Judged::unproven;
}

// The program's commands, in order: a failed one does not stop the rest, as
// each is independent; one that adb never finished stops everything.
phone::Said run_commands(const Program& program) {
  phone::Said said{0, phone::Judged::done};
  for (std::size_t p = 0; p < package_count; ++p) {
    for (std::size_t i = 0; i < program.steps.size && !adb::call_was_ended(); ++i) {
      run_for(p, packages[p].*program.steps.items[i], said);
    }
  }
  for (std::size_t i = 0; i < program.after.size && !adb::call_was_ended(); ++i) {
    const Judged& step = program.after.items[i];
    const bool worked = sys::succeeded(adb::run_command(step.command));
    // Where the phone can be asked, its word alone decides: a removal that
    // adb failed, or that ended with a status, may still have left nothing.
    const phone::Judged judged = step.check != nullptr ? checked(*step.check)
                                 : worked              ? phone::Judged::done
                                                       : phone::Judged::failed;
    if (judged == phone::Judged::failed) {
      said.judged = phone::Judged::failed;
    } else if (judged == phone::Judged::unproven && said.judged == phone::Judged::done) {
      said.judged = phone::Judged::unproven;
    }
  }
  return said;
}

}  // namespace

int run_dialogue(const Program& program) {
  sys::prefer_own_folder();
  screen::write_block(program.introduction);
  // A click in the window must not hold a call or an answer.
  sys::turn_quick_edit_off();
  // The user reads the device list and decides; the program does not judge
  // it here, as the phone may still be plugged in during the pause. Only an
  // adb that does not answer at all stops the run right here.
  if (adb::run_command(device_check).end == sys::End::past_limit) {
    write_failed_box(program.not_started_heading,
                     phone::cause_of(adb_answers, phone::Reason::adb_silent));
    return close_run(program, 1);
  }
  screen::write_block(screen::device_hint_block);

  // Only the first character is taken: whatever else was typed on that line
  // is what the answer read sees next.
  std::getchar();

  screen::write_block(program.plan);
  screen::write_block(program.confirmation);
  if (read_answer(stdin) != 1) {
    sys::give_console_back();
    return 0;
  }

  screen::write_block(program.start);
  // Looks before acting: finds the phone the user means and aims every later
  // adb call at it.
  static phone::Known known;
  if (const auto cause = phone::choose_phone(adb_answers, known)) {
    write_failed_box(program.not_started_heading, *cause);
    return close_run(program, 1);
  }

  phone::Said said = run_commands(program);
  phone::PhoneState state = phone::read_phone(adb_answers, program.wanted);
  if (program.fallback == Fallback::remove_for_user && state.read && state.not_as_wanted != 0) {
    remove_for_user(state.not_as_wanted, said);
    state = phone::read_phone(adb_answers, program.wanted);
  }

  if (const auto cause = phone::judge(adb_answers, known, state, said)) {
    write_failed_box(program.failed_heading, *cause);
    return close_run(program, 1);
  }
  screen::write_block(program.done_box);
  return close_run(program, 0);
}

}  // namespace dialogue
