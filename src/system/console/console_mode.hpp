// The Windows console's QuickEdit mode: with it on, a click in the window
// starts a selection, and every process that writes to the console waits
// until the selection ends, adb included. The program keeps it off while it
// runs its calls and waits for its answers, and gives the user's mode back
// before its closing wait and on every other way it ends. Nothing of this
// happens where standard input is not a console, nor off Windows.
#pragma once

namespace sys {

#ifdef _WIN32
void turn_quick_edit_off();
void give_console_back();
// Only Windows' calls ask these.
// A call may have turned it on again: a process that opens the console's
// input sets its own mode.
void keep_quick_edit_off();
// Whether the console holds a selection now, and with it what is written.
bool console_selection_held();
#else
inline void turn_quick_edit_off() {}
inline void give_console_back() {}
#endif

}  // namespace sys
