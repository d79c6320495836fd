#include "screen_texts/reasons.hpp"

#include <cstddef>

#include "screen_texts/texts.hpp"

namespace screen {
namespace {

using phone::Reason;

struct ReasonText {
  Reason reason;
  const char* text;
};

#ifdef _WIN32
constexpr const char* no_adb_text = texts::reason_no_adb;
constexpr const char* adb_silent_text = texts::reason_adb_silent;
constexpr const char* adb_crashed_text = texts::reason_adb_crashed;
constexpr const char* cannot_start_text = texts::reason_cannot_start;
// cmd.exe is the system's own: one that cannot run is a computer that
// cannot start the call.
constexpr const char* no_shell_text = texts::reason_cannot_start;
#else
// Linux finds adb on PATH alone, never beside the program, and installs it
// from the system's packages; it has no task manager and no adb.exe: adb is
// ended from a terminal.
constexpr const char* no_adb_text = texts::reason_no_adb_linux;
constexpr const char* adb_silent_text = texts::reason_adb_silent_linux;
constexpr const char* adb_crashed_text = texts::reason_adb_crashed_linux;
constexpr const char* no_shell_text = texts::reason_no_shell_linux;
// A shell's ulimit, rather than the computer, is what most often runs out.
constexpr const char* cannot_start_text = texts::reason_cannot_start_linux;
#endif

// In the order of the reasons, which the check below holds it to.
constexpr ReasonText reason_texts[] = {
    {Reason::no_adb, no_adb_text},
    {Reason::adb_broken, texts::reason_adb_broken},
    {Reason::adb_server, texts::reason_adb_server},
    {Reason::port_reserved, texts::reason_port_reserved},
    {Reason::adb_silent, adb_silent_text},
    {Reason::no_device, texts::reason_no_device},
    {Reason::several, texts::reason_several},
    {Reason::unauthorized, texts::reason_unauthorized},
    {Reason::not_booted, texts::reason_not_booted},
    {Reason::offline, texts::reason_offline},
    {Reason::no_apps, texts::reason_no_apps},
    {Reason::refused, texts::reason_refused},
    {Reason::folder, texts::reason_folder},
    {Reason::debugging_off, texts::reason_debugging_off},
    {Reason::fastboot, texts::reason_fastboot},
    {Reason::no_driver, texts::reason_no_driver},
    {Reason::interface_claimed, texts::reason_interface_claimed},
    {Reason::no_permissions, texts::reason_no_permissions},
    {Reason::unread, texts::reason_unread},
    {Reason::adb_crashed, adb_crashed_text},
    {Reason::adb_too_new, texts::reason_adb_too_new},
    {Reason::cannot_start, cannot_start_text},
    {Reason::no_shell, no_shell_text},
    {Reason::unknown, texts::reason_unknown},
};

constexpr bool in_order() {
  for (std::size_t i = 0; i < sizeof reason_texts / sizeof reason_texts[0]; ++i) {
    if (static_cast<std::size_t>(reason_texts[i].reason) != i) return false;
  }
  return static_cast<std::size_t>(Reason::unknown) + 1 == sizeof reason_texts / sizeof reason_texts[0];
}
static_assert(in_order(), "a text for each reason, in the reasons' order");

}  // namespace

const char* reason_text(Reason reason) { return reason_texts[static_cast<std::size_t>(reason)].text; }

}  // namespace screen
