/*
 * Runs the dialogue with restore and exits with its result.
 */
#include "dialogue/dialogue.hpp"

int main() { return dialogue::run_dialogue(dialogue::restore); }
