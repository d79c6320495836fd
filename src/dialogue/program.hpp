// What one program of the pair is: the dialogue's stages are the same for
// both, and only these blocks, commands and the reading of the phone differ.
#pragma once

#include "dialogue/commands.hpp"
#include "screen_texts/blocks.hpp"

namespace dialogue {

struct Program {
  screen::Block introduction;
  screen::Block plan;  // may be empty: written just before the confirmation
  screen::Block confirmation;
  screen::Block start;
  Commands commands;
  // Read once the commands have run: the listing of the packages that must
  // no longer appear in it.
  const char* state_query;
  // A working phone always has enabled packages, so an empty list of them
  // means the query never really ran; a list of disabled ones may be empty.
  bool state_lists_some;
  screen::Block done_box;
  screen::Block failed_box;
  screen::Block closing;
};

inline constexpr Program optimiser = {
    screen::introduction_block, screen::plan_block,          screen::confirmation_block,
    screen::start_block,        commands_of(optimisation),   enabled_query,
    true,                       screen::completion_box_done, screen::completion_box_failed,
    screen::closing_block,
};

// Undoes the optimiser's freezing; the removed folder comes back by itself.
inline constexpr Program restore = {
    screen::restore_introduction_block, screen::no_block,  screen::restore_confirmation_block,
    screen::restore_start_block,        commands_of(restoration), disabled_query,
    false,                              screen::restore_box_done, screen::restore_box_failed,
    screen::restore_closing_block,
};

}  // namespace dialogue
