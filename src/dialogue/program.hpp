// What one program of the pair is: the dialogue's stages are the same for
// both, and only these blocks, commands and the reading of the phone differ.
#pragma once

#include "dialogue/commands.hpp"
#include "phone/queries.hpp"
#include "screen_texts/blocks.hpp"

namespace dialogue {

struct Program {
  screen::Block introduction;
  screen::Block plan;  // may be empty: written just before the confirmation
  screen::Block confirmation;
  screen::Block start;
  Commands commands;
  // For a package the phone would not change, the line that removes it for
  // the user instead, in the order of packages; null where there is none.
  const char* const* fallback;
  // Null: the program wants none of the packages enabled. Otherwise the query
  // of every package the phone has, each of which the program wants enabled.
  const char* known_query;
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
    screen::introduction_block, screen::plan_block, screen::confirmation_block,
    screen::start_block,        commands_of(optimisation), removals,
    nullptr,                    screen::completion_box_done, texts::not_started_heading,
    texts::failed_heading,      screen::closing_block,       screen::notice_closing_block,
};

// Undoes the optimiser's work on the packages; the removed folder comes back
// by itself.
inline constexpr Program restore = {
    screen::restore_introduction_block, screen::no_block,  screen::restore_confirmation_block,
    screen::restore_start_block,        commands_of(restoration), nullptr,
    phone::known_query,                 screen::restore_box_done,
    texts::restore_not_started_heading, texts::restore_failed_heading,
    screen::notice_closing_block,       screen::notice_closing_block,
};

}  // namespace dialogue
