#include "dialogue/closing_wait.hpp"

#include "system/wait.hpp"

namespace dialogue {

// Long enough to read the closing remarks; the notice tells the user so.
void closing_wait() { sys::wait_ms(30000); }

}  // namespace dialogue
