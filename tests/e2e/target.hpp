// What differs between the platforms the program is tested on: how it is
// started, where the fake adb goes, and how line ends look on the console.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/harness.hpp"

namespace e2e {

// Which program of the pair runs.
enum class ProgramKind { optimiser, restore };

// Names the program in test listings instead of dumping its bytes.
inline void PrintTo(ProgramKind program, std::ostream* os) {
  *os << (program == ProgramKind::restore ? "restore" : "optimiser");
}

// Which build of a program runs: its test twin, whose closing wait is a
// thirtieth as long, or the shipped exe with the real 30 s wait.
enum class Build { twin, shipped };

// A USB device of the fixture: its vendor and product, its interfaces as
// class, subclass and protocol, on Windows whether the debugging interface
// has a working driver adb can use, and its serial.
struct UsbDevice {
  unsigned vendor;
  unsigned product;
  std::vector<std::vector<unsigned>> interfaces;
  bool driver = true;
  std::string serial{};  // empty: the device shows none
};

struct Setup {
  Setup(ProgramKind which, std::string phone_state, bool started_elsewhere = false,
        Build which_build = Build::twin)
      : program(which), phone(std::move(phone_state)), elsewhere(started_elsewhere),
        build(which_build) {}

  ProgramKind program;

  // The fake phone's state file (see tests/phone/fake_adb.cpp); empty leaves
  // no adb anywhere the command interpreter looks.
  std::string phone;
  // Started from another folder than the one holding the program and adb.
  bool elsewhere;
  Build build;
  // More of the program's environment, NAME=value.
  std::vector<std::string> env{};
  // The folder, inside the case's own, that holds the program and adb; empty:
  // the case's folder itself.
  std::string folder{};
  // Another adb in the folder the program is started from, which must
  // never be called.
  bool decoy_adb = false;
  // An adb.exe that Windows cannot load, its DLL missing, in place of the
  // fake one.
  bool broken_adb = false;
  // The USB devices the computer sees; empty leaves the machine's own.
  std::vector<UsbDevice> usb{};
  // The Windows the exe runs on, as Wine's prefix names it ("win7"); empty:
  // Windows 10. The native programs run on Linux whatever it says.
  std::string windows{};
  // The most files the native program may hold open (ulimit -n); 0: as the
  // test has it.
  unsigned open_files = 0;
};

// Lays out dir as a user would have it and says how to start the program
// there. The fake adb keeps its state and its log in dir; a second program
// prepared in the same dir adds to the same log.
Launch prepare(const std::string& dir, const Setup& setup);

// What both platforms' prepare share: the program's own file, and the fake
// adb under the given name with its phone state in dir. Returns the folder
// to start the program in.
const char* program_file(const Setup& setup);
std::string lay_out_phone(const std::string& dir, const Setup& setup, const std::string& adb_name);

// The fixture's devices laid out as Linux's /sys/bus/usb/devices, in a
// folder of dir's; its path.
std::string lay_out_usb_tree(const std::string& dir, const std::vector<UsbDevice>& usb);

// adb's server port for a case that does not choose its own: a free one, so
// that whatever else runs on the machine (an adb server on 5037, say) has no
// part in the case. Empty where the case's environment names a port.
std::vector<std::string> own_server_port(const std::vector<std::string>& env);

// What the system's trace of the runs prepared in dir shows that Windows
// would hold (tests/windows/check-trace), in the checker's words; empty where
// nothing, or where the system keeps no trace.
std::string trace_faults(const std::string& dir);
#ifdef WINE
// The same by the checker given.
std::string trace_faults_by(const std::string& checker, const std::string& dir);
#endif

// Whether the program under test is the Windows exe, run under Wine.
extern const bool exe_under_wine;

// The box's words where adb did not answer, which name the platform's way
// to end it; where there is no adb, or it crashed, which name the
// platform's way to get it (Windows: beside the program; Linux: on PATH).
extern const char* const reason_adb_silent;
extern const char* const reason_no_adb;
extern const char* const reason_adb_crashed;
// Where a call could not start: Linux names the shell's ulimit.
extern const char* const reason_cannot_start;

// Whether the box can name the program on adb's port here: Wine's TCP table
// gives no owning process.
extern const bool names_port_holders;

// An exit status that is only adb's, whatever its value: on Windows one
// that reads as -2 in an int.
extern const long long odd_status;

// The text with CR LF line ends.
std::string with_crlf(const std::string& text);

// Output and input text with the platform's console line ends.
std::string console_text(const std::string& text);

// How long to let the program settle at a prompt on a terminal before
// typing: Wine sets the terminal up only once the program starts to read,
// and drops what was typed before.
extern const std::chrono::milliseconds terminal_settle;

// What a terminal shows, reduced to what the test compares: the terminal's
// CR before LF dropped; where the console is drawn with cursor escapes (Wine),
// the escapes and the spaces dropped as well.
std::string as_seen(const std::string& terminal_output);

}  // namespace e2e
