// Which program listens on a TCP port of this computer, and whether the
// system keeps a port from every program.
#pragma once

#include "system/path_char.hpp"

namespace sys {

// The program listening on a port, as far as the system tells.
struct Listener {
  bool found;            // a program listens there
  const PathChar* path;  // its full path; null where it cannot be read
                         // (no process id, no access)
};
Listener port_listener(unsigned port);

// Whether the system keeps the port from every program (Windows reserves
// ranges for Hyper-V, WSL2 and Docker): a bind of 127.0.0.1 there, for the
// port's exclusive use and closed at once, is refused with an access error.
// Never elsewhere.
bool port_reserved(unsigned port);

}  // namespace sys
