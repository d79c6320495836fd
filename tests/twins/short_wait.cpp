// The test twins' closing wait: a thirtieth of the real one, so that a run
// ends a second after its closing notice instead of thirty. It blocks the
// same way, after the same flushed text; only its length differs.
#include "dialogue/closing_wait.hpp"
#include "system/wait.hpp"

namespace dialogue {

void closing_wait() { sys::wait_ms(30000 / 30); }

}  // namespace dialogue
