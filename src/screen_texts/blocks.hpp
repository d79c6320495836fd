// The blocks of the dialogue: each an ordered list of texts and line ends
// that one stage writes in one go. A line end is a newline and a flush, and
// every block leaves all it wrote flushed to the console.
#pragma once

#include <cstddef>

#include "screen_texts/texts.hpp"

namespace screen {

struct Block {
  const char* const* items;
  std::size_t size;
};

template <std::size_t N>
constexpr Block block_of(const char* const (&items)[N]) {
  return {items, N};
}

void write_block(const Block& block);

namespace items {

// A null item stands for a line end.
inline constexpr const char* LE = nullptr;

inline constexpr const char* introduction[] = {
    texts::rule_stars, LE, LE, texts::author_line, LE, texts::notice_free, LE, texts::notice_backup,
    LE, texts::notice_risk, LE, LE, texts::rule_stars, LE, LE, texts::notice_tested, LE};

inline constexpr const char* device_hint[] = {LE, texts::device_hint, LE, texts::press_enter};

inline constexpr const char* plan[] = {
    LE, LE, texts::plan_heading, LE, texts::plan_freeze, LE, texts::plan_smooth, LE,
    texts::plan_ads, LE, texts::backup_reminder};

inline constexpr const char* confirmation[] = {LE, texts::choice_line, LE, LE, texts::input_prompt};

inline constexpr const char* start[] = {texts::start_notice, LE, LE};

inline constexpr const char* completion_box_done[] = {
    LE, texts::rule_dashes, LE, texts::done_notice, LE, texts::rule_dashes, LE};

// The box of a run that is not done opens with a heading and the reason, and
// may list packages after them; the dialogue writes those lines.
inline constexpr const char* failed_box_end[] = {texts::rule_dashes, LE};

inline constexpr const char* fallback[] = {texts::fallback_notice, LE};

inline constexpr const char* closing[] = {
    LE, texts::remark_speed, LE, texts::remark_caution, LE, texts::remark_enough, LE,
    texts::remark_why, LE, texts::remark_other_tool, LE, texts::remark_signoff, LE, LE,
    texts::closing_notice};

inline constexpr const char* restore_introduction[] = {
    texts::rule_stars, LE, LE, texts::restore_purpose, LE, texts::restore_folder, LE, LE,
    texts::rule_stars, LE};

inline constexpr const char* restore_confirmation[] = {
    LE, texts::restore_choice, LE, LE, texts::input_prompt};

inline constexpr const char* restore_start[] = {texts::restore_start, LE, LE};

inline constexpr const char* restore_box_done[] = {
    LE, texts::rule_dashes, LE, texts::restore_done, LE, texts::rule_dashes, LE};

// The closing notice alone: the restore program's closing, and the
// optimiser's after a box that is not done.
inline constexpr const char* notice_closing[] = {LE, texts::closing_notice};

}  // namespace items

inline constexpr Block introduction_block = block_of(items::introduction);
inline constexpr Block device_hint_block = block_of(items::device_hint);
inline constexpr Block plan_block = block_of(items::plan);
inline constexpr Block confirmation_block = block_of(items::confirmation);
inline constexpr Block start_block = block_of(items::start);
inline constexpr Block completion_box_done = block_of(items::completion_box_done);
inline constexpr Block failed_box_end = block_of(items::failed_box_end);
inline constexpr Block fallback_block = block_of(items::fallback);
inline constexpr Block closing_block = block_of(items::closing);

inline constexpr Block no_block = {nullptr, 0};

inline constexpr Block restore_introduction_block = block_of(items::restore_introduction);
inline constexpr Block restore_confirmation_block = block_of(items::restore_confirmation);
inline constexpr Block restore_start_block = block_of(items::restore_start);
inline constexpr Block restore_box_done = block_of(items::restore_box_done);
inline constexpr Block notice_closing_block = block_of(items::notice_closing);

}  // namespace screen
