// What one program of the pair is: the dialogue's stages are the same for
// both, and only these blocks, commands and the reading of the phone differ.
#pragma once

#include "dialogue/commands.hpp"
#include "phone/verdict.hpp"
#include "screen_texts/blocks.hpp"
#include "screen_texts/texts.hpp"

namespace dialogue {

// What the program tries for a package the phone would not change.
enum class Fallback {
  none,
  remove_for_user,  // its removal for the phone's user, its data kept
};

struct Program {
  screen::Block introduction;
  screen::Block plan;  // may be empty: written just before the confirmation
  screen::Block confirmation;
  screen::Block start;
  PackageSteps steps;  // run for each package in turn
  phone::Removals after;  // then these
  phone::Wanted wanted;
  Fallback fallback;
  screen::Block done_box;
  // Over the box of a run that stopped before any command: no phone, or
  // nothing on it to act on.
  const char* not_started_heading;
  // Over the box of a run that went on and is not done.
  const char* failed_heading;
  // After the done box.
  screen::Block closing;
  // After a box that is not done: no remarks on how well it went.
  screen::Block not_done_closing;
};

inline constexpr Program optimiser = {
    .introduction = screen::introduction_block,
    .plan = screen::plan_block,
    .confirmation = screen::confirmation_block,
    .start = screen::start_block,
    .steps = steps_of(freeze),
    .after = phone::removals_of(folder_removal),
    .wanted = phone::Wanted::not_enabled,
    .fallback = Fallback::remove_for_user,
    .done_box = screen::completion_box_done,
    .not_started_heading = texts::not_started_heading,
    .failed_heading = texts::failed_heading,
    .closing = screen::closing_block,
    .not_done_closing = screen::notice_closing_block,
};

// Undoes the optimiser's work on the packages; the removed folder comes back
// by itself.
inline constexpr Program restore = {
    .introduction = screen::restore_introduction_block,
    .plan = screen::no_block,
    .confirmation = screen::restore_confirmation_block,
    .start = screen::restore_start_block,
    .steps = steps_of(bring_back),
    .after = phone::no_removals,
    .wanted = phone::Wanted::enabled,
    .fallback = Fallback::none,
    .done_box = screen::restore_box_done,
    .not_started_heading = texts::restore_not_started_heading,
    .failed_heading = texts::restore_failed_heading,
    .closing = screen::notice_closing_block,
    .not_done_closing = screen::notice_closing_block,
};

}  // namespace dialogue
