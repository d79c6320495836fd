// The closing wait: a run that got past the answer keeps its result on the
// console this long before it ends. Linked into each exe on its own, so
// that the tests' twins of the programs can link a shorter one.
#pragma once

namespace dialogue {

void closing_wait();

}  // namespace dialogue
