// Waiting a while, doing nothing meanwhile: for adb to catch up, or for the
// user to read the result.
#pragma once

namespace sys {

// Blocks for the time given, whatever signal comes meanwhile.
void wait_ms(unsigned milliseconds);

}  // namespace sys
