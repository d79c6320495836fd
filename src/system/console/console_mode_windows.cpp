#include <windows.h>

#include "system/console/console_mode.hpp"

namespace sys {
namespace {

HANDLE input = nullptr;
DWORD users_mode = 0;
volatile LONG guarded = 0;
// The control handler runs on a thread of its own: the user's mode it gives
// back must not be overwritten by a "QuickEdit off" of the main thread's.
SRWLOCK mode_lock = SRWLOCK_INIT;
// Wine's console has no selection to ask about: its GetConsoleSelectionInfo
// is a stub that ends the program.
bool selection_known = false;

// Ctrl+C, Ctrl+Break, the window closed, the user logging off: the mode
// goes back, then the default action ends the program.
BOOL WINAPI on_console_event(DWORD /*event*/) {
  give_console_back();
  return FALSE;
}

}  // namespace

void turn_quick_edit_off() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in == nullptr || in == INVALID_HANDLE_VALUE || GetConsoleMode(in, &mode) == 0) return;
  input = in;
  users_mode = mode;
  selection_known = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr;
  SetConsoleCtrlHandler(on_console_event, TRUE);
  InterlockedExchange(&guarded, 1);
  keep_quick_edit_off();
}

void keep_quick_edit_off() {
  AcquireSRWLockExclusive(&mode_lock);
  DWORD mode = 0;
  // The QuickEdit bit is taken only with the extended flags.
  if (guarded != 0 && GetConsoleMode(input, &mode) != 0) {
    SetConsoleMode(input, (mode | ENABLE_EXTENDED_FLAGS) & ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE));
  }
  ReleaseSRWLockExclusive(&mode_lock);
}

void give_console_back() {
  AcquireSRWLockExclusive(&mode_lock);
  if (InterlockedExchange(&guarded, 0) != 0) SetConsoleMode(input, users_mode | ENABLE_EXTENDED_FLAGS);
  ReleaseSRWLockExclusive(&mode_lock);
}

bool console_selection_held() {
  CONSOLE_SELECTION_INFO selection{};
  return guarded != 0 && selection_known && GetConsoleSelectionInfo(&selection) != 0 &&
         (selection.dwFlags & CONSOLE_SELECTION_IN_PROGRESS) != 0;
}

}  // namespace sys
