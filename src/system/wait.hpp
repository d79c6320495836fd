// Waiting a while on the program's own, for the system to catch up.
#pragma once

namespace sys {

// Blocks for the time given, whatever signal comes meanwhile.
void wait_ms(unsigned milliseconds);

}  // namespace sys
