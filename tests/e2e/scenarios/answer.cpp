// The question and the answer: 1 runs everything, anything else nothing; the
// pause takes one character and leaves the rest for the answer.
#include "e2e/scenario.hpp"

namespace e2e {

std::vector<Scenario> answer_scenarios() {
  return {
      // The answer decides: 1 runs everything, anything else nothing.
      done("optimises_on_1", {O, phone()}),
      quits("quits_on_0", {O, phone()}, answer_0),
      quits("quits_on_2", {O, phone()}, {{press_enter, "\n"}, {input_prompt, "2\n"}}),
      quits("quits_on_hex_1", {O, phone()}, {{press_enter, "\n"}, {input_prompt, "0x1\n"}}),
      quits("quits_on_number_past_32_bits", {O, phone()},
            {{press_enter, "\n"}, {input_prompt, "4294967297\n"}}),
      quits("quits_on_letters", {O, phone()}, {{press_enter, "\n"}, {input_prompt, "yes\n"}}),
      quits("quits_when_input_ends_at_pause", {O, phone()}, {{press_enter, nullptr}}),
      quits("quits_when_input_ends_at_prompt", {O, phone()}, {{press_enter, "\n"}, {input_prompt, nullptr}}),
      // The pause takes one character: "x" goes, "1" is the answer at once.
      done("pause_leaves_rest_of_line_for_answer", {O, phone()}, {.steps = {{press_enter, "x1\n"}}}),
      // The pause takes "1", the line end is skipped, and the prompt still
      // waits: the answer given there is what counts.
      quits("pause_takes_only_first_character", {O, phone()}, {{press_enter, "1\n"}, {input_prompt, "0\n"}}),
      // The restore program: the same stages with its own texts and commands.
      done("restores_on_1", {R, optimised_phone()}),
      quits("restore_quits_on_0", {R, optimised_phone()}, answer_0),
      quits("restore_quits_when_input_ends_at_prompt", {R, optimised_phone()},
            {{press_enter, "\n"}, {input_prompt, nullptr}}),
  };
}

}  // namespace e2e
