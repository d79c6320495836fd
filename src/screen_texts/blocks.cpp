#include "screen_texts/blocks.hpp"

#include <cstddef>
#include <cstdio>

#include "screen_texts/texts.hpp"

namespace screen {
namespace {

using namespace texts;

// A null item stands for a line end.
constexpr const char* LE = nullptr;

constexpr const char* introduction_block[] = {
    rule_stars, LE, LE, author_line, LE, notice_free, LE, notice_backup, LE,
    notice_risk, LE, LE, rule_stars, LE, LE, notice_tested, LE};

constexpr const char* device_hint_block[] = {LE, device_hint, LE, press_enter};

constexpr const char* plan_block[] = {
    LE, LE, plan_heading, LE, plan_freeze, LE, plan_smooth, LE, plan_ads, LE,
    backup_reminder};

constexpr const char* confirmation_block[] = {LE, choice_line, LE, LE,
                                              input_prompt};

constexpr const char* start_block[] = {start_notice, LE, LE};

constexpr const char* completion_box_done[] = {
    LE, rule_dashes, LE, done_notice, LE, rule_dashes, LE};

constexpr const char* completion_box_failed[] = {
    LE, rule_dashes, LE, failed_notice, LE, rule_dashes, LE};

constexpr const char* closing_block[] = {
    LE, remark_speed, LE, remark_caution, LE, remark_enough, LE, remark_why,
    LE, remark_other_tool, LE, remark_signoff, LE, LE, closing_notice};

template <std::size_t N>
void write_block(const char* const (&items)[N]) {
  for (const char* item : items) {
    if (item != LE) {
      std::fputs(item, stdout);
    } else {
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
  }
  // A block may end on a prompt that the user must see before the program
  // starts to wait, so the last text is never left in the buffer.
  std::fflush(stdout);
}

}  // namespace

void write_introduction_block() { write_block(introduction_block); }
void write_device_hint_block() { write_block(device_hint_block); }
void write_plan_block() { write_block(plan_block); }
void write_confirmation_block() { write_block(confirmation_block); }
void write_start_block() { write_block(start_block); }

void write_completion_box(bool all_done) {
  if (all_done) {
    write_block(completion_box_done);
  } else {
    write_block(completion_box_failed);
  }
}

void write_closing_block() { write_block(closing_block); }

}  // namespace screen
