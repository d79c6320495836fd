#pragma once

namespace dialogue {

void sleep_ms(unsigned milliseconds);

}  // namespace dialogue
