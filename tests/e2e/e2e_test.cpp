// Whole runs of the real program, driven through pipes against a model of a
// phone and compared byte for byte with the transcripts in tests/golden.
// The transcripts are UTF-8 so they can be read and reviewed; the GBK the
// program must write is made from them here, never copied from the
// program's own tables. What the phone prints is spliced into a transcript
// where it says {devices} and {phone}, what the program says of packages it
// removes where it says {fallback}, and why a run is not done at {reason}.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/harness.hpp"
#include "e2e/support.hpp"
#include "e2e/target.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

void replace(std::string& text, const std::string& mark, const std::string& with,
             bool required = true) {
  const std::size_t at = text.find(mark);
  if (at == std::string::npos) {
    if (required) throw std::runtime_error("transcript lacks " + mark);
    return;
  }
  text.replace(at, mark.size(), with);
}

// The model writes its state in an order of its own.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

const char* const watched[] = {"com.miui.systemAdSolution", "com.xiaomi.ab",
                               "com.miui.bugreport", "com.miui.analytics"};
const char ad_folder[] = "/sdcard/Android/data/com.miui.systemAdSolution/files";

// The watched packages' states, one letter each in their fixed order:
// e enabled, d disabled, r removed for the user, s disabled by the system
// itself, - not on the phone.
std::string package_lines(const std::string& states) {
  std::string lines;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const char* state = states[i] == 'e'   ? "enabled"
                        : states[i] == 'd' ? "disabled"
                        : states[i] == 's' ? "system_disabled"
                                           : "removed";
    if (states[i] != '-') lines += std::string("package ") + watched[i] + " " + state + "\n";
  }
  return lines;
}

// The phone the user means, as adb names it.
const std::string phone_serial = "8a7c1d2e";

// Android's own packages, which every device has.
const std::string android_packages =
    "package android enabled\npackage com.android.phone enabled\n";

// One attached, authorised phone with a few packages of its own besides the
// watched ones, and the ad folder on it; each of the extra lines changes it.
std::string phone(const std::string& states = "eeee", const std::string& extra = "") {
  return "device " + phone_serial + "\nfolder\n" + android_packages + package_lines(states) + extra;
}

// As the optimiser leaves a phone that froze everything.
std::string optimised_phone(const std::string& states = "dddd", const std::string& extra = "") {
  std::string state = phone(states, extra);
  return state.erase(state.find("folder\n"), std::string("folder\n").size());
}

// The same phone in another state of adb's: unplugged, unauthorized, ...
std::string in_state(const std::string& state, const std::string& device_state) {
  return state.substr(0, state.find('\n')) + " " + device_state + state.substr(state.find('\n'));
}

#ifndef WINE
// The watched packages as a second user of the phone has them (see
// package_lines): a second space, a work profile, dual apps.
std::string second_user(const std::string& states) {
  std::string lines = package_lines(states);
  for (std::size_t at = 0; (at = lines.find("package ", at)) != std::string::npos;) {
    lines.replace(at, 8, "second ");
  }
  return lines;
}
#endif

// adb that sends so many calls to a device, then fails the next itself.
std::string closed_after(int calls) { return "closed_after " + std::to_string(calls) + "\n"; }

// USB interfaces by class, subclass and protocol.
const std::vector<unsigned> mtp = {0xff, 0xff, 0x00};
const std::vector<unsigned> debugging = {0xff, 0x42, 0x01};
const std::vector<unsigned> fastboot = {0xff, 0x42, 0x03};

// The computer sees these USB devices.
Setup with_usb(Setup setup, std::vector<UsbDevice> usb) {
  setup.usb = std::move(usb);
  return setup;
}

// A tablet of another maker's, as adb and USB name it.
const std::string tablet_serial = "R52N70ABC";

// USB devices that are no phone: storage behind a hub, of many kinds.
std::vector<UsbDevice> other_usb_devices(int count) {
  std::vector<UsbDevice> devices;
  for (int i = 0; i < count; ++i) {
    devices.push_back({0x0bda, static_cast<unsigned>(0x8000 + i), {{0x08, 0x06, 0x50}, {0x09, 0x00, 0x00}},
                       true, "S" + std::to_string(1000 + i)});
  }
  return devices;
}

std::vector<UsbDevice> joined_usb(std::vector<UsbDevice> first, const std::vector<UsbDevice>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// A phone adb lists with no serial.
const std::string serial_less_phone = "device -\nfolder\n" + android_packages + package_lines("eeee");

// adb that answers so many calls, then hangs on every call.
std::string hanging_after(int calls) { return "hang_after " + std::to_string(calls) + "\n"; }

// How many calls the model's adb answers before a misbehaviour ("hang_after",
// "hold_after"); -1: it never misbehaves so.
int misbehaves_after(const std::string& state, const std::string& word) {
  const std::size_t at = state.find(word + " ");
  return at == std::string::npos ? -1 : std::stoi(state.substr(at + word.size() + 1));
}
int hangs_after(const std::string& state) { return misbehaves_after(state, "hang_after"); }
int holds_after(const std::string& state) { return misbehaves_after(state, "hold_after"); }

// adb that cannot start its server, another program holding its port.
const std::string server_fails = "server_fails\n";
const std::string server_error =
    "* daemon not running; starting now at tcp:5037\n"
    "ADB server didn't ACK\n"
    "* failed to start daemon\n"
    "adb: failed to check server version: cannot connect to daemon\n";

// The time limit on adb's calls that the rows where adb hangs give the
// program, in seconds.
constexpr int short_limit = 2;

// The program and adb in a folder of that name.
Setup in_folder(Setup setup, const std::string& folder) {
  setup.folder = folder;
  return setup;
}

// Another adb in the folder the program is started from.
Setup with_decoy_adb(Setup setup) {
  setup.decoy_adb = true;
  return setup;
}

Setup with_env(Setup setup, const std::string& entry) {
  setup.env.push_back(entry);
  return setup;
}

Setup with_limit(Setup setup, int seconds) {
  setup.env.push_back("MIUI_ADB_TIMEOUT=" + std::to_string(seconds));
  return setup;
}

// An emulator running on the computer, as adb lists it on its own; a device
// with none of the four.
const std::string emulator = "device emulator-5554\n" + android_packages;
const std::string not_a_miui_phone = "device " + phone_serial + "\n" + android_packages;
const std::string second_serial = "5b3f9e01";
const std::string second_phone =
    "device " + second_serial + "\nfolder\n" + android_packages + package_lines("eeee");
// A device attached by its address, as emulators such as Nox and MuMu
// attach themselves: adb cannot tell it from a phone, but it has none of
// the four.
const std::string address = "127.0.0.1:62001";
const std::string by_address = "device " + address + "\n" + android_packages;

// Devices by address, none with the four, as many emulator instances side by
// side attach themselves: their serials, and the model's lines for them.
std::vector<std::string> address_serials(int first, int count) {
  std::vector<std::string> serials;
  for (int i = first; i < first + count; ++i) serials.push_back("127.0.0.1:" + std::to_string(16384 + i));
  return serials;
}

std::string addresses(int first, int count) {
  std::string lines;
  for (const std::string& serial : address_serials(first, count)) {
    lines += "device " + serial + "\n" + android_packages;
  }
  return lines;
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// adb that answers so many calls as usual, then answers the next with an
// exit status of its own; or leaves a process behind holding its output.
std::string status_after(int calls, long long status) {
  return "status_after " + std::to_string(calls) + " " + std::to_string(status) + "\n";
}
std::string holding_after(int calls, bool away, bool stuck = false) {
  return "hold_after " + std::to_string(calls) + (away ? " away" : "") + (stuck ? " stuck" : "") +
         "\n";
}

// An exit status that is only adb's, whatever its value: on Windows one
// that reads as -2 in an int.
#ifdef WINE
constexpr long long odd_status = 4294967294LL;
#else
constexpr long long odd_status = 255;
#endif

// What pm prints for each package whose state it sets.
std::string new_states(const std::string& state, const std::vector<std::string>& names,
                       const std::string& line_end = "\n") {
  std::string out;
  for (const std::string& name : names) out += "Package " + name + " new state: " + state + line_end;
  return out;
}

// What the restore program's two commands a package print, when both work.
std::string restored(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    out += "Package " + name + " installed for user: 0\n" + new_states("enabled", {name});
  }
  return out;
}

const std::vector<std::string> all_four(std::begin(watched), std::end(watched));

std::vector<std::string> all_but(const std::string& left_out) {
  std::vector<std::string> names;
  for (const std::string& name : all_four) {
    if (name != left_out) names.push_back(name);
  }
  return names;
}

// What pm prints on standard error when it throws.
std::string pm_error(const std::string& verb, const std::string& text) {
  return "Exception occurred while executing '" + verb + "':\njava.lang." + text + "\n";
}

std::string refusal(const std::string& verb, const std::string& name) {
  return pm_error(verb, "SecurityException: Shell cannot change component state for " + name +
                            " to " + (verb == "enable" ? "1" : "3"));
}

std::string hyperos_refusal() {
  return pm_error("disable-user", "SecurityException: Cannot disable system packages.");
}

std::string times(int count, const std::string& text) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// Each call adb should see for the commands and the state queries, in the
// order of the program's lists.
const std::vector<std::string> optimiser_commands = {
    "shell pm disable-user com.miui.systemAdSolution",
    "shell pm disable-user com.xiaomi.ab",
    "shell pm disable-user com.miui.bugreport",
    "shell pm disable-user com.miui.analytics",
    std::string("shell rm -f -r ") + ad_folder,
};

std::vector<std::string> restore_commands() {
  std::vector<std::string> calls;
  for (const std::string& name : all_four) {
    calls.push_back("shell pm install-existing --user 0 " + name);
    calls.push_back("shell pm enable --user 0 " + name);
  }
  return calls;
}

const std::vector<std::string> optimiser_queries = {"shell pm list packages -e --user 0"};
const std::vector<std::string> restore_queries = {"shell pm list packages -e --user 0",
                                                  "shell pm list packages -u --user 0"};

// What adb says of a call aimed at the phone once it has gone.
const std::string phone_gone_error = "adb: device '" + phone_serial + "' not found\n";


struct Step {
  const char* shown;  // the text the program must have shown first
  const char* typed;  // what the user then types; null closes the input
};

const std::vector<Step> answer_1 = {{press_enter, "\n"}, {input_prompt, "1\n"}};
const std::vector<Step> answer_0 = {{press_enter, "\n"}, {input_prompt, "0\n"}};

// A package the optimiser removes for the user, and what pm answers to that.
struct Removal {
  std::string name;
  std::string answer;
};

// Why a run is not done, as the failure box says it.
struct Reason {
  std::string text;
  std::vector<std::string> packages;
  // The program on adb's port, where the box names it.
  std::string port_holder{};
};

// How far a run goes.
enum class Reach {
  quits,     // the answer is not 1: nothing more runs
  check,     // stops at the device check, adb not answering
  no_phone,  // stops before any command: no one phone ready
  no_apps,   // stops before any command: no device has any of the four
  runs,      // runs the commands and reads the phone's state
};

struct Scenario {
  const char* name;
  Setup setup;
  std::vector<Step> steps;
  const char* transcript;
  std::string phone_output{};  // what the commands print, before any removal
  std::vector<Removal> removals{};
  Reason reason{};       // empty text where the run is done or quit
  std::string errors{};  // the whole standard error, when adb is there
  int exit_status;
  Reach reach;
  // The watched packages' states on the phone afterwards (see
  // package_lines), and whether the ad folder is still there.
  std::string after;
  bool folder_left;
  // How many of the calls aimed at the phone it answers before it is
  // unplugged; 0: all of them.
  std::size_t answered = 0;
  // The serials of the devices asked which packages they have, in order;
  // empty: the phone alone, where the run gets that far.
  std::vector<std::string> asked{};
  // Whether a program of the test's own listens on adb's server port.
  bool port_taken = false;
  // Whether the choice of phone lists the devices once more, after waiting
  // for a phone on USB that adb did not list yet.
  bool waited = false;
};

const std::string all_frozen = new_states("disabled-user", all_four);

constexpr Program O = Program::optimiser;
constexpr Program R = Program::restore;

std::vector<Scenario> scenarios() {
  return {
      // The answer decides: 1 runs everything, anything else nothing.
      {.name = "optimises_on_1",
       .setup = {O, phone()},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "quits_on_0",
       .setup = {O, phone()},
       .steps = answer_0,
       .transcript = "quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "eeee",
       .folder_left = true},
      {.name = "quits_on_2",
       .setup = {O, phone()},
       .steps = {{press_enter, "\n"}, {input_prompt, "2\n"}},
       .transcript = "quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "eeee",
       .folder_left = true},
      {.name = "quits_on_hex_1",
       .setup = {O, phone()},
       .steps = {{press_enter, "\n"}, {input_prompt, "0x1\n"}},
       .transcript = "quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "eeee",
       .folder_left = true},
      {.name = "quits_on_number_past_32_bits",
       .setup = {O, phone()},
       .steps = {{press_enter, "\n"}, {input_prompt, "4294967297\n"}},
       .transcript = "quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "eeee",
       .folder_left = true},
      {.name = "quits_on_letters",
       .setup = {O, phone()},
       .steps = {{press_enter, "\n"}, {input_prompt, "yes\n"}},
       .transcript = "quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "eeee",
       .folder_left = true},
      {.name = "quits_when_input_ends_at_pause",
       .setup = {O, phone()},
       .steps = {{press_enter, nullptr}},
       .transcript = "quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "eeee",
       .folder_left = true},
      {.name = "quits_when_input_ends_at_prompt",
       .setup = {O, phone()},
       .steps = {{press_enter, "\n"}, {input_prompt, nullptr}},
       .transcript = "quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "eeee",
       .folder_left = true},
      // The pause takes one character: "x" goes, "1" is the answer at once.
      {.name = "pause_leaves_rest_of_line_for_answer",
       .setup = {O, phone()},
       .steps = {{press_enter, "x1\n"}},
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      // The pause takes "1", the line end is skipped, and the prompt still
      // waits: the answer given there is what counts.
      {.name = "pause_takes_only_first_character",
       .setup = {O, phone()},
       .steps = {{press_enter, "1\n"}, {input_prompt, "0\n"}},
       .transcript = "quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "eeee",
       .folder_left = true},

      // Nothing of it runs either way: a package the ROM lacks is no failure.
      {.name = "done_when_one_is_not_installed",
       .setup = {O, phone("e-ee")},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = new_states("disabled-user", all_but("com.xiaomi.ab")),
       .errors =
           pm_error("disable-user", "IllegalArgumentException: Unknown package: com.xiaomi.ab"),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "d-dd",
       .folder_left = false},
      {.name = "done_on_legacy_shell",
       .setup = {O, phone("eeee", "legacy\n")},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = new_states("disabled-user", all_four, "\r\n"),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "finds_adb_beside_it_from_another_folder",
       .setup = {O, phone(), true},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},

      // Wherever it is started from, only the adb beside the program runs,
      // and a folder's name cannot split the way to it.
      {.name = "finds_adb_beside_it_from_a_folder_with_another_adb",
       .setup = with_decoy_adb({O, phone(), true}),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "optimises_in_a_folder_whose_name_holds_a_semicolon",
       .setup = in_folder({O, phone()}, "tools;backup"),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      // Under a locale whose code page lacks the name's characters; Wine
      // needs a UTF-8 locale of its host to start an exe there at all.
      {.name = "optimises_in_a_folder_with_a_chinese_name",
       .setup = with_env(in_folder({O, phone()}, "手机工具"), "LANG=C.UTF-8"),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},

      // A package the phone will not freeze is removed for the user instead.
      {.name = "removes_one_refused_in_miuis_words",
       .setup = {O, phone("eeee", "refuse com.miui.bugreport\n")},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = new_states("disabled-user", all_but("com.miui.bugreport")),
       .removals = {{"com.miui.bugreport", "Success\n"}},
       .errors = refusal("disable-user", "com.miui.bugreport"),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "ddrd",
       .folder_left = false},
      {.name = "removes_two_refused_in_hyperos_words",
       .setup = {O,
                 phone("eeee", "protect com.miui.systemAdSolution\nprotect com.miui.analytics\n")},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = new_states("disabled-user", {"com.xiaomi.ab", "com.miui.bugreport"}),
       .removals = {{"com.miui.systemAdSolution", "Success\n"},
                    {"com.miui.analytics", "Success\n"}},
       .errors = hyperos_refusal() + hyperos_refusal(),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "rddr",
       .folder_left = false},
      // A legacy shell exits 0 whatever happened and sends errors down stdout.
      {.name = "removes_one_refused_on_legacy_shell",
       .setup = {O, phone("eeee", "legacy\nrefuse com.xiaomi.ab\n")},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output =
           new_states("disabled-user", {"com.miui.systemAdSolution"}, "\r\n") +
           "Exception occurred while executing 'disable-user':\r\n"
           "java.lang.SecurityException: Shell cannot change component state for com.xiaomi.ab "
           "to 3\r\n" +
           new_states("disabled-user", {"com.miui.bugreport", "com.miui.analytics"}, "\r\n"),
       .removals = {{"com.xiaomi.ab", "Success\r\n"}},
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "drdd",
       .folder_left = false},

      // An app the system disabled itself: the shell may not change it
      // ("/null to 3"), and it is not enabled, which is what is wanted.
      {.name = "optimises_when_one_is_disabled_by_the_system",
       .setup = {O, phone("eese")},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = new_states("disabled-user", all_but("com.miui.bugreport")),
       .errors = pm_error("disable-user",
                          "SecurityException: Shell cannot change component state for "
                          "com.miui.bugreport/null to 3"),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "ddsd",
       .folder_left = false},

      // Not done: the box says why, and what to do.
      {.name = "fails_when_one_is_refused_and_kept",
       .setup = {O, phone("eeee", "refuse com.miui.bugreport\nkeep com.miui.bugreport\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", all_but("com.miui.bugreport")),
       .removals = {{"com.miui.bugreport", "Failure [DELETE_FAILED_INTERNAL_ERROR]\n"}},
       .reason = {reason_refused, {"com.miui.bugreport"}},
       .errors = refusal("disable-user", "com.miui.bugreport"),
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dded",
       .folder_left = false},
      // The newest phones (Android 17, HyperOS) refuse to freeze some apps
      // and to remove them for a user without root: those stay, and are
      // named.
      {.name = "fails_when_the_newest_phone_neither_freezes_nor_removes_two",
       .setup = {O, phone("eeee",
                          "protect com.miui.systemAdSolution\nroot_only com.miui.systemAdSolution\n"
                          "protect com.miui.analytics\nroot_only com.miui.analytics\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", {"com.xiaomi.ab", "com.miui.bugreport"}),
       .removals = {{"com.miui.systemAdSolution",
                     "Failure [only root can delete system app for a particular user]\n"},
                    {"com.miui.analytics",
                     "Failure [only root can delete system app for a particular user]\n"}},
       .reason = {reason_refused, {"com.miui.systemAdSolution", "com.miui.analytics"}},
       .errors = hyperos_refusal() + hyperos_refusal(),
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "edde",
       .folder_left = false},
      // pm's word is not the phone's state, for a removal either.
      {.name = "fails_when_every_change_is_claimed_but_not_made",
       .setup = {O, phone("eeee", "ignore com.xiaomi.ab\nignore com.miui.analytics\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = all_frozen,
       .removals = {{"com.xiaomi.ab", "Success\n"}, {"com.miui.analytics", "Success\n"}},
       .reason = {reason_refused, {"com.xiaomi.ab", "com.miui.analytics"}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dede",
       .folder_left = false},
      {.name = "fails_when_the_folder_cannot_be_removed",
       .setup = {O, phone("eeee", "deny_rm\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = all_frozen,
       .reason = {reason_folder, {}},
       .errors = std::string("rm: ") + ad_folder + ": Permission denied\n",
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = true},
      // A legacy shell exits 0 for the refused removal: the folder still
      // listed tells.
      {.name = "fails_on_legacy_shell_when_the_folder_cannot_be_removed",
       .setup = {O, phone("eeee", "legacy\ndeny_rm\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", all_four, "\r\n") + "rm: " + ad_folder +
                       ": Permission denied\r\n",
       .reason = {reason_folder, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = true},
      // The phone's state cannot be read: never the done box. On a legacy
      // shell the failure's exit status is lost and the listing is empty.
      {.name = "fails_when_pm_list_fails",
       .setup = {O, phone("eeee", "list_fails\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = all_frozen,
       .reason = {reason_unread, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "fails_when_pm_list_fails_on_legacy_shell",
       .setup = {O, phone("eeee", "legacy\nlist_fails\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", all_four, "\r\n"),
       .reason = {reason_unread, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      // The phone went away mid-run: its cause is the device list's, with the
      // emulator still there left out of it.
      {.name = "fails_when_the_phone_is_unplugged_beside_an_emulator",
       .setup = {O, phone("eeee", "unplug_after 2\n") + emulator},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", {"com.miui.systemAdSolution"}),
       .reason = {reason_no_device, {}},
       .errors = times(4, phone_gone_error),
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "deee",
       .folder_left = true,
       .answered = 2},

      // No one phone ready, or nothing on it to do: no command runs.
      {.name = "stops_without_a_device",
       .setup = {O, in_state(phone(), "unplugged")},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_device, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "stops_with_two_phones",
       .setup = {O, phone() + second_phone},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_several, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true,
       .asked = {phone_serial, second_serial}},
      {.name = "stops_when_unauthorized",
       .setup = {O, in_state(phone(), "unauthorized")},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_unauthorized, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "stops_when_offline",
       .setup = {O, in_state(phone(), "offline")},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_offline, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      // In its recovery, not its system: replugging does not help.
      {.name = "stops_when_the_phone_is_in_sideload",
       .setup = {O, in_state(phone(), "sideload")},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_not_booted, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "stops_without_adb",
       .setup = {O, ""},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_adb, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "",
       .folder_left = false},
      {.name = "stops_on_a_device_without_the_four",
       .setup = {O, not_a_miui_phone},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_apps, {}},
       .exit_status = 1,
       .reach = Reach::no_apps,
       .after = "----",
       .folder_left = false},

      // An emulator on the computer is never acted on, and never in the way.
      {.name = "optimises_the_phone_beside_an_emulator",
       .setup = {O, emulator + phone()},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "stops_with_only_an_emulator",
       .setup = {O, emulator},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_device, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "----",
       .folder_left = false},
      {.name = "stops_with_two_phones_and_an_emulator",
       .setup = {O, phone() + emulator + second_phone},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_several, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true,
       .asked = {phone_serial, second_serial}},
      {.name = "stops_when_unauthorized_beside_an_emulator",
       .setup = {O, emulator + in_state(phone(), "unauthorized")},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_unauthorized, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},

      // A device without the four is never the phone, wherever it is
      // attached: it gets its query of packages, and nothing else.
      {.name = "optimises_the_phone_beside_a_device_by_address",
       .setup = {O, phone() + by_address},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false,
       .asked = {phone_serial, address}},
      {.name = "optimises_the_phone_after_a_device_by_address",
       .setup = {O, by_address + phone()},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false,
       .asked = {address, phone_serial}},
      {.name = "stops_when_unauthorized_beside_a_device_by_address",
       .setup = {O, in_state(phone(), "unauthorized") + by_address},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_unauthorized, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true,
       .asked = {address}},
      {.name = "stops_with_two_devices_without_the_four",
       .setup = {O, not_a_miui_phone + by_address},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_apps, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "----",
       .folder_left = false,
       .asked = {phone_serial, address}},
      // Any number of devices: each is judged once, and past what the
      // program can tell apart it asks none of them.
      {.name = "optimises_the_phone_last_of_17_devices",
       .setup = {O, addresses(0, 16) + phone()},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false,
       .asked = joined(address_serials(0, 16), {phone_serial})},
#ifndef WINE
      // Under Wine, where each query starts cmd.exe and adb.exe anew, the
      // 17 devices above show the same for the exe.
      {.name = "optimises_the_phone_in_the_middle_of_40_devices",
       .setup = {O, addresses(0, 20) + phone() + addresses(20, 19)},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false,
       .asked = joined(joined(address_serials(0, 20), {phone_serial}), address_serials(20, 19))},
      {.name = "stops_with_two_phones_among_20_devices",
       .setup = {O, addresses(0, 17) + phone() + addresses(17, 1) + second_phone},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_several, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true,
       .asked = joined(joined(address_serials(0, 17), {phone_serial}),
                       joined(address_serials(17, 1), {second_serial}))},
#endif
      {.name = "stops_past_the_devices_it_can_tell_apart",
       .setup = {O, addresses(0, 64) + phone()},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_several, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      // Gone mid-run, the phone is gone: the device left out at the start
      // stays left out, unasked, and is no reason of its own.
      {.name = "fails_when_the_phone_is_unplugged_beside_a_device_by_address",
       .setup = {O, phone("eeee", "unplug_after 2\n") + by_address},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", {"com.miui.systemAdSolution"}),
       .reason = {reason_no_device, {}},
       .errors = times(4, phone_gone_error),
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "deee",
       .folder_left = true,
       .answered = 2,
       .asked = {phone_serial, address}},

      // adb that never answers: each call has its limit, and the run stops
      // at the first one ended, naming the cause. Right at the device check
      // it stops before the pause.
      {.name = "stops_when_adb_hangs_at_the_device_check",
       .setup = with_limit({O, hanging_after(0) + phone()}, short_limit),
       .steps = {},
       .transcript = "stuck_at_check.txt",
       .reason = {reason_adb_silent, {}},
       .exit_status = 1,
       .reach = Reach::check,
       .after = "eeee",
       .folder_left = true},
      {.name = "stops_when_adb_hangs_finding_the_phone",
       .setup = with_limit({O, hanging_after(1) + phone()}, short_limit),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_adb_silent, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "fails_when_adb_hangs_on_a_command",
       .setup = with_limit({O, hanging_after(3) + phone()}, short_limit),
       .steps = answer_1,
       .transcript = "failed.txt",
       .reason = {reason_adb_silent, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = true},
      // Every exit status is adb's own: one that no Windows program means as
      // a time limit is a failure like any other.
      {.name = "optimises_when_a_freeze_exits_with_an_odd_status",
       .setup = {O, status_after(3, odd_status) + phone()},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "stops_when_the_device_list_exits_with_an_odd_status",
       .setup = {O, status_after(1, odd_status) + phone()},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_adb_server, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
#ifndef WINE
      // The shell's own "cannot execute" is adb's failure too.
      {.name = "stops_when_the_device_list_exits_with_126",
       .setup = {O, status_after(1, 126) + phone()},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_adb_server, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
#endif
      // A process adb leaves behind holds a query's output open: the read
      // ends at the limit all the same, whether or not the process is
      // within the call's reach.
      {.name = "stops_when_a_quiet_list_is_held_open",
       .setup = with_limit({O, holding_after(1, false) + phone()}, short_limit),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_adb_silent, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "stops_when_a_quiet_list_is_held_open_out_of_reach",
       .setup = with_limit({O, holding_after(1, true) + phone()}, short_limit),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_adb_silent, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      // adb stuck as well: ended at the limit, while the process out of its
      // reach still holds the output, whose read the limit ends too. On
      // Windows nothing may wait on that pipe's handle while it is read.
      {.name = "stops_when_a_stuck_quiet_list_is_held_open_out_of_reach",
       .setup = with_limit({O, holding_after(1, true, true) + phone()}, short_limit),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_adb_silent, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      // Slow, but within the limit: nothing is cut.
      {.name = "optimises_when_adb_is_slow_within_the_limit",
       .setup = with_limit({O, phone("eeee", "slow 1\n")}, 3),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      // adb cannot start its server: another program holds its port, and
      // the box names it where the system tells.
      {.name = "stops_when_adb_cannot_start_its_server",
       .setup = {O, server_fails + phone()},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_adb_server, {}},
       .errors = server_error,
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true,
       .port_taken = true},

      // The restore program: the same stages with its own texts and commands.
      {.name = "restores_on_1",
       .setup = {R, optimised_phone()},
       .steps = answer_1,
       .transcript = "restore_done.txt",
       .phone_output = restored(all_four),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false},
      {.name = "restores_removed_and_frozen",
       .setup = {R, optimised_phone("rddr")},
       .steps = answer_1,
       .transcript = "restore_done.txt",
       .phone_output = restored(all_four),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false},
      {.name = "restore_quits_on_0",
       .setup = {R, optimised_phone()},
       .steps = answer_0,
       .transcript = "restore_quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "dddd",
       .folder_left = false},
      {.name = "restore_quits_when_input_ends_at_prompt",
       .setup = {R, optimised_phone()},
       .steps = {{press_enter, "\n"}, {input_prompt, nullptr}},
       .transcript = "restore_quit.txt",
       .exit_status = 0,
       .reach = Reach::quits,
       .after = "dddd",
       .folder_left = false},
      {.name = "restore_done_when_one_is_not_installed",
       .setup = {R, optimised_phone("ddd-")},
       .steps = answer_1,
       .transcript = "restore_done.txt",
       .phone_output = restored(all_but("com.miui.analytics")),
       .errors =
           "Exception occurred while executing 'install-existing':\n"
           "android.content.pm.PackageManager$NameNotFoundException: Package com.miui.analytics "
           "doesn't exist\n" +
           pm_error("enable", "IllegalArgumentException: Unknown package: com.miui.analytics"),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "eee-",
       .folder_left = false},
      {.name = "restore_fails_when_one_is_refused",
       .setup = {R, optimised_phone("dddd", "refuse com.miui.systemAdSolution\n")},
       .steps = answer_1,
       .transcript = "restore_failed.txt",
       .phone_output = "Package com.miui.systemAdSolution installed for user: 0\n" +
                       restored(all_but("com.miui.systemAdSolution")),
       .reason = {reason_refused, {"com.miui.systemAdSolution"}},
       .errors = refusal("enable", "com.miui.systemAdSolution"),
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "deee",
       .folder_left = false},
      {.name = "restore_fails_on_legacy_shell_when_one_is_refused",
       .setup = {R, optimised_phone("dddd", "legacy\nrefuse com.miui.bugreport\n")},
       .steps = answer_1,
       .transcript = "restore_failed.txt",
       .phone_output = "Package com.miui.systemAdSolution installed for user: 0\r\n" +
                       new_states("enabled", {"com.miui.systemAdSolution"}, "\r\n") +
                       "Package com.xiaomi.ab installed for user: 0\r\n" +
                       new_states("enabled", {"com.xiaomi.ab"}, "\r\n") +
                       "Package com.miui.bugreport installed for user: 0\r\n"
                       "Exception occurred while executing 'enable':\r\n"
                       "java.lang.SecurityException: Shell cannot change component state for "
                       "com.miui.bugreport to 1\r\n"
                       "Package com.miui.analytics installed for user: 0\r\n" +
                       new_states("enabled", {"com.miui.analytics"}, "\r\n"),
       .reason = {reason_refused, {"com.miui.bugreport"}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "eede",
       .folder_left = false},
      {.name = "restore_fails_when_pm_list_fails",
       .setup = {R, optimised_phone("dddd", "list_fails\n")},
       .steps = answer_1,
       .transcript = "restore_failed.txt",
       .phone_output = restored(all_four),
       .reason = {reason_unread, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false},
      // Only the list of enabled packages fails: nothing is known of what
      // the phone refused, and the box says so rather than naming all four.
      {.name = "restore_fails_when_the_enabled_list_fails",
       .setup = {R, optimised_phone("dddd", "list_fails -e\n")},
       .steps = answer_1,
       .transcript = "restore_failed.txt",
       .phone_output = restored(all_four),
       .reason = {reason_unread, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false},
      {.name = "restore_fails_when_pm_list_fails_on_legacy_shell",
       .setup = {R, optimised_phone("dddd", "legacy\nlist_fails\n")},
       .steps = answer_1,
       .transcript = "restore_failed.txt",
       .phone_output = with_crlf(restored(all_four)),
       .reason = {reason_unread, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false},
      {.name = "restore_stops_when_adb_hangs_finding_the_phone",
       .setup = with_limit({R, hanging_after(1) + optimised_phone()}, short_limit),
       .steps = answer_1,
       .transcript = "restore_not_started.txt",
       .reason = {reason_adb_silent, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "dddd",
       .folder_left = false},
      {.name = "restore_stops_when_adb_cannot_start_its_server",
       .setup = {R, server_fails + optimised_phone()},
       .steps = answer_1,
       .transcript = "restore_not_started.txt",
       .reason = {reason_adb_server, {}},
       .errors = server_error,
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "dddd",
       .folder_left = false,
       .port_taken = true},
      {.name = "restore_stops_without_a_device",
       .setup = {R, in_state(optimised_phone(), "unplugged")},
       .steps = answer_1,
       .transcript = "restore_not_started.txt",
       .reason = {reason_no_device, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "dddd",
       .folder_left = false},
      {.name = "restore_stops_when_unauthorized",
       .setup = {R, in_state(optimised_phone(), "unauthorized")},
       .steps = answer_1,
       .transcript = "restore_not_started.txt",
       .reason = {reason_unauthorized, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "dddd",
       .folder_left = false},
      {.name = "restore_stops_without_adb",
       .setup = {R, ""},
       .steps = answer_1,
       .transcript = "restore_not_started.txt",
       .reason = {reason_no_adb, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "",
       .folder_left = false},
      {.name = "restores_the_phone_beside_an_emulator",
       .setup = {R, optimised_phone() + emulator},
       .steps = answer_1,
       .transcript = "restore_done.txt",
       .phone_output = restored(all_four),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false},
      {.name = "restores_the_phone_beside_a_device_by_address",
       .setup = {R, by_address + optimised_phone()},
       .steps = answer_1,
       .transcript = "restore_done.txt",
       .phone_output = restored(all_four),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false,
       .asked = {address, phone_serial}},
#ifndef WINE
      // The same choice of phone as the optimiser's row, which Wine runs.
      {.name = "restores_the_phone_last_of_17_devices",
       .setup = {R, addresses(0, 16) + optimised_phone()},
       .steps = answer_1,
       .transcript = "restore_done.txt",
       .phone_output = restored(all_four),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false,
       .asked = joined(address_serials(0, 16), {phone_serial})},
#endif
      {.name = "restore_stops_past_the_devices_it_can_tell_apart",
       .setup = {R, addresses(0, 64) + optimised_phone()},
       .steps = answer_1,
       .transcript = "restore_not_started.txt",
       .reason = {reason_several, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "dddd",
       .folder_left = false},
      {.name = "restore_stops_with_only_an_emulator",
       .setup = {R, emulator},
       .steps = answer_1,
       .transcript = "restore_not_started.txt",
       .reason = {reason_no_device, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "----",
       .folder_left = false},
      {.name = "restore_finds_adb_beside_it_from_another_folder",
       .setup = {R, optimised_phone(), true},
       .steps = answer_1,
       .transcript = "restore_done.txt",
       .phone_output = restored(all_four),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false},
#ifdef WINE
      // adb.exe copied without its DLLs: Windows cannot load it, and shows no
      // box for it; the program names the cause.
      {.name = "stops_when_adb_exe_cannot_load",
       .setup = [] {
         Setup setup{O, phone()};
         setup.broken_adb = true;
         return setup;
       }(),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_adb_broken, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      // A COMSPEC that names no cmd.exe that starts, or one left unexpanded:
      // the system's own cmd.exe runs the calls.
      {.name = "optimises_when_comspec_names_nothing",
       .setup = with_env({O, phone()}, "COMSPEC=C:\\nowhere\\cmd.exe"),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      // A shell that hands adb's status on as Windows' cmd.exe does: 259,
      // STILL_ACTIVE's value, is a status like any other.
      {.name = "optimises_when_a_freeze_exits_with_259",
       .setup = with_env({O, status_after(3, 259) + phone()}, "COMSPEC=adb.exe"),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "optimises_when_comspec_is_unexpanded",
       .setup = with_env({O, phone()}, "COMSPEC=%SystemRoot%\\system32\\cmd.exe"),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
#endif
      // The phone's policy is the same code on both platforms: the rows that
      // differ from the others in it alone run natively only, for the
      // suite's time.
#ifndef WINE
      // A second user of the phone keeps its own apps enabled; the main
      // user's are the ones changed and judged.
      {.name = "optimises_a_phone_with_a_second_user",
       .setup = {O, phone("eeee", second_user("eeee"))},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      // With the second space or a work profile in the foreground, the main
      // user's apps come back all the same.
      {.name = "restores_the_main_user_with_another_user_in_the_foreground",
       .setup = {R, optimised_phone("rrdr", second_user("eeee") + "foreground 10\n")},
       .steps = answer_1,
       .transcript = "restore_done.txt",
       .phone_output = restored(all_four),
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "eeee",
       .folder_left = false},
      {.name = "restore_fails_on_a_phone_with_a_second_user_when_a_change_is_not_made",
       .setup = {R, optimised_phone("dddd", second_user("eeee") + "ignore com.xiaomi.ab\n")},
       .steps = answer_1,
       .transcript = "restore_failed.txt",
       .phone_output = restored(all_four),
       .reason = {reason_refused, {"com.xiaomi.ab"}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "edee",
       .folder_left = false},

      // The folder is gone where the phone says so, whatever became of its
      // removal: adb failing it itself, or rm ending with a status.
      {.name = "optimises_when_adb_fails_the_removal_of_a_folder_that_is_not_there",
       .setup = {O, closed_after(5) + optimised_phone("eeee")},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .errors = "error: closed\n",
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "optimises_when_the_removal_ends_with_a_status_and_the_folder_is_gone",
       .setup = {O, status_after(7, 137) + phone()},
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      // The folder is gone only where the phone says so.
      {.name = "fails_when_adb_fails_the_folder_check_itself",
       .setup = {O, closed_after(6) + phone()},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = all_frozen,
       .reason = {reason_unread, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
      {.name = "fails_when_adb_hangs_at_the_folder_check",
       .setup = with_limit({O, hanging_after(8) + phone()}, short_limit),
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = all_frozen,
       .reason = {reason_adb_silent, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
#endif
      {.name = "fails_on_legacy_shell_when_the_folder_can_be_neither_removed_nor_listed",
       .setup = {O, phone("eeee", "legacy\ndeny_rm\ndeny_ls\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", all_four, "\r\n") + "rm: " + ad_folder +
                       ": Permission denied\r\n",
       .reason = {reason_folder, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = true},
      // A legacy shell loses the failed list's status: an empty list of all
      // the phone has is no answer.
#ifndef WINE
      {.name = "restore_fails_on_legacy_shell_when_the_full_list_fails",
       .setup = {R, optimised_phone("dddd", "legacy\nlist_fails -u\nignore com.xiaomi.ab\n")},
       .steps = answer_1,
       .transcript = "restore_failed.txt",
       .phone_output = with_crlf(restored(all_four)),
       .reason = {reason_unread, {}},
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "edee",
       .folder_left = false},
#endif
      // adb itself fails one command: running again finishes the job, and the
      // box says so rather than blame the phone.
      {.name = "restore_fails_when_adb_fails_one_command_itself",
       .setup = {R, closed_after(3) + optimised_phone("rrrr")},
       .steps = answer_1,
       .transcript = "restore_failed.txt",
       .phone_output = restored({"com.miui.systemAdSolution"}) +
                       restored({"com.miui.bugreport", "com.miui.analytics"}),
       .reason = {reason_unknown, {}},
       .errors = "error: closed\n" +
                 pm_error("enable", "IllegalArgumentException: Unknown package: com.xiaomi.ab"),
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "eree",
       .folder_left = false},
#ifndef WINE
      {.name = "fails_when_adb_fails_a_removal_itself",
       .setup = {O, closed_after(8) + phone("eeee", "refuse com.miui.bugreport\n")},
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", all_but("com.miui.bugreport")),
       .removals = {{"com.miui.bugreport", ""}},
       .reason = {reason_unknown, {}},
       .errors = refusal("disable-user", "com.miui.bugreport") + "error: closed\n",
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "dded",
       .folder_left = false},

#endif
      // adb lists no phone: what the computer sees on USB says why.
      {.name = "stops_when_debugging_is_off",
       .setup = with_usb({O, in_state(phone(), "unplugged")}, {{0x2717, 0xff40, {mtp}}}),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_debugging_off, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "stops_when_the_phone_is_in_fastboot",
       .setup = with_usb({O, in_state(phone(), "unplugged")}, {{0x18d1, 0xd00d, {fastboot}}}),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_fastboot, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "restore_stops_when_another_program_holds_the_phone",
       .setup = with_usb({R, in_state(optimised_phone(), "unplugged")},
                         {{0x2717, 0xff48, {mtp, debugging}}}),
       .steps = answer_1,
       .transcript = "restore_not_started.txt",
       .reason = {reason_interface_claimed, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "dddd",
       .folder_left = false,
       .waited = true},
#ifndef WINE
      // A keyboard and a Xiaomi mouse are no phone: the box says what it did.
      {.name = "stops_without_a_device_beside_a_keyboard_and_a_xiaomi_mouse",
       .setup = with_usb({O, in_state(phone(), "unplugged")},
                         {{0x046d, 0xc31c, {{3, 1, 1}}}, {0x2717, 0x5001, {{3, 1, 2}}}}),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_device, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      // The phone gone mid-run, and left in Fastboot: said when finding why.
      {.name = "fails_when_the_phone_goes_into_fastboot",
       .setup = with_usb({O, phone("eeee", "unplug_after 2\n")}, {{0x18d1, 0xd00d, {fastboot}}}),
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", {"com.miui.systemAdSolution"}),
       .reason = {reason_fastboot, {}},
       .errors = times(4, phone_gone_error),
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "deee",
       .folder_left = true,
       .answered = 2},
#endif
      // A phone plugged in just before: on USB, its debugging interface
      // working, and not yet listed by adb, which is asked once more a
      // moment later.
      {.name = "optimises_a_phone_plugged_in_a_moment_ago",
       .setup = with_usb({O, phone("eeee", "arrives_after 2\n")},
                         {{0x2717, 0xff48, {mtp, debugging}, true, phone_serial}}),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false,
       .waited = true},
      {.name = "stops_when_a_phone_on_usb_is_still_not_listed",
       .setup = with_usb({O, in_state(phone(), "unplugged")},
                         {{0x2717, 0xff48, {mtp, debugging}, true, phone_serial}}),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_interface_claimed, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true,
       .waited = true},
      // Another maker's tablet, debugging on, listed by adb and left out:
      // when the phone is gone, the tablet on USB is not why.
      {.name = "fails_when_the_phone_is_gone_beside_a_listed_tablet",
       .setup = with_usb({O, phone("eeee", "unplug_after 2\n") + "device " + tablet_serial + "\n" +
                                 android_packages},
                         {{0x04e8, 0x6860, {mtp, debugging}, true, tablet_serial}}),
       .steps = answer_1,
       .transcript = "failed.txt",
       .phone_output = new_states("disabled-user", {"com.miui.systemAdSolution"}),
       .reason = {reason_no_device, {}},
       .errors = times(4, phone_gone_error),
       .exit_status = 1,
       .reach = Reach::runs,
       .after = "deee",
       .folder_left = true,
       .answered = 2,
       .asked = {phone_serial, tablet_serial}},
      // A phone shop's hub: the phone among eighty other devices is seen.
      {.name = "stops_when_debugging_is_off_among_eighty_devices",
       .setup = with_usb({O, in_state(phone(), "unplugged")},
                         joined_usb(other_usb_devices(80), {{0x2717, 0xff40, {mtp}, true, phone_serial}})),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_debugging_off, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
#ifdef WINE
      // Windows: the debugging interface without a working driver.
      {.name = "stops_when_the_debugging_interface_has_no_driver",
       .setup = with_usb({O, in_state(phone(), "unplugged")},
                         {{0x2717, 0xff48, {mtp, debugging}, false}}),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_driver, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "stops_when_the_single_debugging_interface_has_no_driver",
       .setup = with_usb({O, in_state(phone(), "unplugged")}, {{0x2717, 0xff68, {debugging}, false}}),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_driver, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
#else
      // Linux: adb lists a phone it may not open.
      {.name = "stops_when_adb_may_not_open_the_phone",
       .setup = {O, in_state(phone(), "no_permissions")},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_no_permissions, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
#endif

      // adb lists a phone that gives no serial as "(no serial number)":
      // alone, it gets every call with ANDROID_SERIAL unset.
      {.name = "optimises_a_phone_that_adb_lists_without_a_serial",
       .setup = with_env({O, serial_less_phone}, "ANDROID_SERIAL=" + phone_serial),
       .steps = answer_1,
       .transcript = "optimised.txt",
       .phone_output = all_frozen,
       .exit_status = 0,
       .reach = Reach::runs,
       .after = "dddd",
       .folder_left = false},
#ifndef WINE
      // A phone without a serial cannot be aimed at beside another device,
      // whatever the user's ANDROID_SERIAL names.
      {.name = "stops_with_a_phone_without_a_serial_beside_an_emulator",
       .setup = {O, serial_less_phone + emulator},
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_several, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
      {.name = "stops_with_a_phone_without_a_serial_beside_the_emulator_android_serial_names",
       .setup = with_env({O, serial_less_phone + emulator}, "ANDROID_SERIAL=emulator-5554"),
       .steps = answer_1,
       .transcript = "not_started.txt",
       .reason = {reason_several, {}},
       .exit_status = 1,
       .reach = Reach::no_phone,
       .after = "eeee",
       .folder_left = true},
#endif
  };
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// What adb devices prints for the model's state: nothing where there is no
// adb, else a line for each device attached, in the model's order.
std::string devices_output(const std::string& phone_state) {
  if (phone_state.empty() || phone_state.find("server_fails\n") != std::string::npos ||
      phone_state.find("hang_after 0\n") != std::string::npos) {
    return "";
  }
  // Each device's line, or none where it is not attached at the first list.
  std::vector<std::string> listed;
  for (const std::string& line : lines_of(phone_state)) {
    std::istringstream words(line);
    std::string word, serial, state = "device";
    words >> word >> serial >> state;
    if (state == "no_permissions") {
      state = "no permissions (user in plugdev group; are your udev rules wrong?); see "
              "[http://developer.android.com/tools/device.html]";
    }
    if (word == "device") {
      listed.push_back(state == "unplugged" ? ""
                                            : (serial == "-" ? "(no serial number)" : serial) + "\t" +
                                                  state + "\n");
    }
    if (word == "arrives_after" && serial != "0" && !listed.empty()) listed.back().clear();
  }
  std::string devices = "List of devices attached\n";
  for (const std::string& line : listed) devices += line;
  return devices + "\n";
}

// The transcript as the program must write it: its own texts in GBK with
// the console's line ends, the phone's output as the phone sent it.
std::string expected_output(const Scenario& s) {
  const std::string utf8 = read_file(std::string(GOLDEN_DIR) + "/" + s.transcript);
  if (utf8.empty()) throw std::runtime_error(std::string("missing transcript ") + s.transcript);
  std::string text = console_text(to_gbk(utf8));

  std::string fallback;
  if (!s.removals.empty()) {
    fallback = console_text(to_gbk(std::string(fallback_notice) + "\n"));
    for (const Removal& removal : s.removals) fallback += removal.name + ": " + removal.answer;
  }

  std::string reason = s.reason.text;
  for (const std::string& name : s.reason.packages) reason += "\n  " + name;
  if (!s.reason.port_holder.empty()) reason += "\n  占用adb端口的程序：" + s.reason.port_holder;

  replace(text, "{devices}", s.setup.broken_adb ? "" : devices_output(s.setup.phone));
  replace(text, "{phone}", s.phone_output, false);
  replace(text, "{fallback}", fallback, false);
  replace(text, "{reason}", console_text(to_gbk(reason)), false);
  return text;
}

// The calls of the commands the user sees: the device check, then, where
// the run goes that far, the program's command list.
std::vector<std::string> visible_calls(const Scenario& s) {
  std::vector<std::string> calls = {"devices"};
  if (s.reach != Reach::runs) return calls;
  const std::vector<std::string> commands =
      s.setup.program == R ? restore_commands() : optimiser_commands;
  calls.insert(calls.end(), commands.begin(), commands.end());
  return calls;
}

// All the calls adb should have had, from the scenario, each with the
// device that answered it: the device check, the device list once more to
// find the phone, the query of all its packages on each device asked; then
// the commands, the state queries, the removals and the queries once more;
// and the device list once more when the run is not done.
std::vector<std::string> planned_calls(const Scenario& s) {
  std::vector<std::string> calls = {"devices"};
  if (s.reach == Reach::quits || s.reach == Reach::check) return calls;
  calls.emplace_back("devices");
  if (s.waited) calls.emplace_back("devices");

  // The devices asked which packages they have, in adb's order: by default
  // the phone alone, where the run gets that far.
  // How adb's log names the phone: a phone without a serial as "-". Such a
  // phone is never asked alone which packages it has.
  const bool serial_less = ("\n" + s.setup.phone).find("\ndevice -\n") != std::string::npos;
  const std::string phone_logged = serial_less ? "-" : phone_serial;
  std::vector<std::string> asked = s.asked;
  if (asked.empty() && s.reach != Reach::no_phone && !serial_less) asked = {phone_serial};
  // Each call aimed at the phone, which answers the first s.answered.
  std::size_t phone_calls = 0;
  const auto to_phone = [&](const std::string& call) {
    const bool answered = s.answered == 0 || phone_calls++ < s.answered;
    calls.push_back((answered ? phone_logged : std::string("nowhere")) + ": " + call);
  };
  for (const std::string& serial : asked) {
    if (serial == phone_serial) {
      to_phone("shell pm list packages -u --user 0");
    } else {
      calls.push_back(serial + ": shell pm list packages -u --user 0");
    }
  }
  if (s.reach != Reach::runs) return calls;

  std::vector<std::string> aimed;
  const std::vector<std::string> visible = visible_calls(s);
  aimed.insert(aimed.end(), visible.begin() + 1, visible.end());
  // The optimiser asks whether the folder it removed is gone.
  if (s.setup.program == O) aimed.push_back(std::string("shell ls -d ") + ad_folder);
  const std::vector<std::string>& queries =
      s.setup.program == R ? restore_queries : optimiser_queries;
  aimed.insert(aimed.end(), queries.begin(), queries.end());
  if (!s.removals.empty()) {
    for (const Removal& removal : s.removals) {
      aimed.push_back("shell pm uninstall -k --user 0 " + removal.name);
    }
    aimed.insert(aimed.end(), queries.begin(), queries.end());
  }
  for (const std::string& call : aimed) to_phone(call);
  if (s.exit_status != 0) calls.emplace_back("devices");
  return calls;
}

// What adb's log shows of them: where adb hangs, the calls it answered and
// the one it hung on, and nothing after; where it cannot start its server,
// each call failing.
std::vector<std::string> expected_calls(const Scenario& s) {
  // An adb that cannot be loaded logs nothing.
  if (s.setup.broken_adb) return {};
  std::vector<std::string> calls = planned_calls(s);
  const int hang_after = hangs_after(s.setup.phone);
  const auto as_logged = [](const std::string& how, std::string& call) {
    const std::size_t device_end = call.find(": ");
    call = how + ": " + (device_end == std::string::npos ? call : call.substr(device_end + 2));
  };
  if (hang_after >= 0 && calls.size() > static_cast<std::size_t>(hang_after)) {
    calls.resize(static_cast<std::size_t>(hang_after) + 1);
    as_logged("hangs", calls.back());
  }
  // The call whose output is held is answered; none comes after it.
  const int hold_after = holds_after(s.setup.phone);
  if (hold_after >= 0 && calls.size() > static_cast<std::size_t>(hold_after)) {
    calls.resize(static_cast<std::size_t>(hold_after) + 1);
  }
  if (s.setup.phone.find("server_fails\n") != std::string::npos) {
    for (std::string& call : calls) as_logged("fails", call);
  }
  // adb fails one call to a device itself, counted from the first.
  int to_device = misbehaves_after(s.setup.phone, "closed_after");
  for (std::string& call : calls) {
    if (call == "devices" || to_device < 0) continue;
    if (to_device-- == 0) as_logged("closed", call);
  }
  return calls;
}

std::size_t lines_naming_adb(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("adb") != std::string::npos;
  }));
}

// What became of the phone, read from the model's own state: the watched
// packages' states (see package_lines), the ad folder, and the packages
// whose data was cleared.
struct PhoneState {
  std::string packages;
  bool folder = false;
  std::vector<std::string> wiped;
};

// The model's state split by device: the lines that describe the phone, and
// those of every other device attached, sorted, as the model writes its
// state in an order of its own.
struct Devices {
  std::vector<std::string> phone;
  std::vector<std::string> others;
};

Devices by_device(const std::string& state) {
  Devices devices;
  bool in_device = false;
  bool in_phone = false;
  for (const std::string& line : lines_of(state)) {
    std::istringstream words(line);
    std::string word, serial;
    words >> word >> serial;
    if (word == "device") {
      in_device = true;
      in_phone = serial == phone_serial || serial == "-";
    }
    // What comes before the first device describes adb itself.
    if (in_device) (in_phone ? devices.phone : devices.others).push_back(line);
  }
  std::sort(devices.others.begin(), devices.others.end());
  return devices;
}

PhoneState state_of(const std::string& dir) {
  const std::vector<std::string> lines = by_device(read_file(dir + "/phone")).phone;
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  PhoneState state;
  for (const char* name : watched) {
    const std::string package = std::string("package ") + name;
    state.packages += has(package + " enabled")           ? 'e'
                      : has(package + " disabled")        ? 'd'
                      : has(package + " removed")         ? 'r'
                      : has(package + " system_disabled") ? 's'
                                                          : '-';
    if (has(std::string("wiped ") + name)) state.wiped.emplace_back(name);
  }
  state.folder = has("folder");
  return state;
}

using Seconds = std::chrono::duration<double>;

// The closing notice is on the console for the whole closing wait, and then
// the program ends: 30 s for a shipped exe, a thirtieth of that for a twin.
// A loaded machine may read the notice late, by up to a second (half the
// twin's wait), and see the exit late.
testing::AssertionResult held_for_the_closing_wait(const Process& run, std::size_t notice_end,
                                                   Build build) {
  const Seconds wait = build == Build::shipped ? Seconds(30) : Seconds(1);
  const Seconds late = build == Build::shipped ? Seconds(1) : Seconds(0.5);
  const Seconds held = run.exited_at - arrival_of(run, notice_end);
  if (held >= wait - late && held <= wait + Seconds(5)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the closing notice was on the console " << held.count()
                                     << " s before the exit, not " << wait.count() << " s";
}

class Dialogue : public testing::TestWithParam<Scenario> {};

// Types each step once its prompt has arrived, then waits for the exit.
testing::AssertionResult play(const std::vector<Step>& steps, Process& run,
                              Clock::time_point& last_typed) {
  last_typed = Clock::now();
  for (const Step& step : steps) {
    // A prompt that is not on the console yet means the program is waiting
    // behind text it never flushed.
    if (!wait_for_output(run, to_gbk(step.shown), 20s)) {
      return testing::AssertionFailure()
             << "never showed " << step.shown << "; output so far:\n" << run.out;
    }
    if (step.typed == nullptr) {
      close_input(run);
    } else {
      send(run, console_text(step.typed));
    }
    last_typed = Clock::now();
  }
  if (!wait_for_exit(run, 90s)) {
    return testing::AssertionFailure() << "still running; output:\n" << run.out;
  }
  return testing::AssertionSuccess();
}

// Starts the program as set up in dir and plays the steps to its exit.
testing::AssertionResult run_through(const std::string& dir, const Setup& setup,
                                     const std::vector<Step>& steps, Process& run,
                                     Clock::time_point& last_typed) {
  run = start(prepare(dir, setup));
  return play(steps, run, last_typed);
}

const Scenario& scenario_named(const std::string& name) {
  static const std::vector<Scenario> all = scenarios();
  for (const Scenario& s : all) {
    if (s.name == name) return s;
  }
  throw std::runtime_error("no scenario " + name);
}

// The shipped exes themselves, with their real 30 s closing wait, through a
// run that is done: the same output as their twins', and the closing notice
// on the console for the whole wait. Defined first, so that ctest starts
// these longest cases first.
class ShippedExe : public testing::TestWithParam<Program> {};

TEST_P(ShippedExe, HoldsTheResultForThirtySeconds) {
  Scenario s = scenario_named(GetParam() == R ? "restores_on_1" : "optimises_on_1");
  s.setup.build = Build::shipped;
  TempDir dir;
  Process run;
  Clock::time_point last_typed;
  ASSERT_TRUE(run_through(dir.path(), s.setup, s.steps, run, last_typed));
  const std::string expected = expected_output(s);
  EXPECT_EQ(run.out, expected);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);
  EXPECT_EQ(lines_of(read_file(dir.path() + "/adb.log")), expected_calls(s));
  EXPECT_TRUE(held_for_the_closing_wait(run, expected.size(), Build::shipped));
}

// Defined before the table's cases, so that ctest starts these longer
// ones early.
struct RoundTripCase {
  const char* name;
  std::string phone;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The restore program undoes what the optimiser did, on the same phone: each
// package is as it was before, its data kept, and only the removed folder
// stays gone.
TEST_P(RoundTrip, RestoreUndoesTheOptimiser) {
  TempDir dir;
  const std::string before = GetParam().phone;
  std::string state = before;
  for (const Program program : {O, R}) {
    Process run;
    Clock::time_point last_typed;
    ASSERT_TRUE(run_through(dir.path(), e2e::Setup(program, state), answer_1, run, last_typed));
    ASSERT_TRUE(WIFEXITED(run.wait_status));
    EXPECT_EQ(WEXITSTATUS(run.wait_status), 0) << run.out;
    state = read_file(dir.path() + "/phone");
    if (program == O) {
      EXPECT_EQ(state_of(dir.path()).packages.find('e'), std::string::npos) << state;
    }
  }
  std::string expected = before;
  expected.erase(expected.find("folder\n"), std::string("folder\n").size());
  EXPECT_EQ(sorted_lines(state), sorted_lines(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Phones, RoundTrip,
    testing::Values(RoundTripCase{"one_not_installed", phone("ee-e")},
                    RoundTripCase{"hyperos_2", phone("eeee",
                                                     "protect com.miui.systemAdSolution\n"
                                                     "protect com.miui.analytics\n")}),
    [](const testing::TestParamInfo<RoundTripCase>& p) { return std::string(p.param.name); });

// A listener on a loopback port of the test's own, closed with the test.
class PortTaken {
 public:
  PortTaken() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof loopback;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&loopback), size) != 0 ||
        listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&loopback), &size) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(loopback.sin_port);
  }
  ~PortTaken() { close(fd_); }
  PortTaken(const PortTaken&) = delete;
  PortTaken& operator=(const PortTaken&) = delete;
  unsigned port() const { return port_; }
  int fd() const { return fd_; }
  // Wakes whatever waits to accept on it.
  void stop() const { shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_ = -1;
  unsigned port_ = 0;
};

std::string own_path() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

TEST_P(Dialogue, RunsAsTheTranscriptShows) {
  Scenario s = GetParam();
#ifndef WINE
  if (!s.setup.usb.empty() && !can_give_usb_tree()) GTEST_SKIP() << "no mount namespace of its own here";
#endif
  std::optional<PortTaken> taken;
  if (s.port_taken) {
    taken.emplace();
    s.setup.env.push_back("ANDROID_ADB_SERVER_PORT=" + std::to_string(taken->port()));
    if (names_port_holders) s.reason.port_holder = own_path();
  }
  TempDir dir;
  // Where the program and adb are.
  const std::string home = s.setup.folder.empty() ? dir.path() : dir.path() + "/" + s.setup.folder;
  std::filesystem::create_directories(home);
  Process run;
  Clock::time_point last_typed;
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(run_through(home, s.setup, s.steps, run, last_typed));

  const std::string expected = expected_output(s);
  EXPECT_EQ(run.out, expected);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), s.exit_status);

  if (s.setup.phone.empty()) {
    // Nothing answered: the device check shows the interpreter's complaint,
    // the queries are never heard, and nothing more is tried.
    EXPECT_EQ(lines_naming_adb(run.err), visible_calls(s).size()) << run.err;
  } else {
    EXPECT_EQ(lines_of(read_file(home + "/adb.log")), expected_calls(s));
    EXPECT_EQ(run.err, s.errors);
    const PhoneState after = state_of(home);
    EXPECT_EQ(after.packages, s.after);
    EXPECT_EQ(after.folder, s.folder_left);
    EXPECT_EQ(after.wiped, std::vector<std::string>{}) << "a removal must keep the data";
    EXPECT_EQ(by_device(read_file(home + "/phone")).others, by_device(s.setup.phone).others)
        << "only the phone may change";
    EXPECT_FALSE(std::filesystem::exists(home + "/elsewhere/adb.log"))
        << "the adb in the folder the program was started from was called";
  }

  if (s.reach != Reach::quits) {
    EXPECT_TRUE(held_for_the_closing_wait(run, expected.size(), s.setup.build));
  } else {
    const Seconds after_last_input = run.exited_at - last_typed;
    EXPECT_LE(after_last_input.count(), 5.0) << "seconds from the answer to the exit";
  }

  if (hangs_after(s.setup.phone) >= 0 || holds_after(s.setup.phone) >= 0) {
    // The hung call is ended at its limit, with all it started: the whole
    // run takes the limit, the closing wait and the calls before.
    const Seconds took = run.exited_at - started;
    EXPECT_LE(took.count(), short_limit + 1 + 6.0) << "seconds for the whole run";
  }
  // A process put out of the call's reach is not the program's to end.
  if (hangs_after(s.setup.phone) >= 0 ||
      (holds_after(s.setup.phone) >= 0 && s.setup.phone.find(" away") == std::string::npos)) {
    const std::vector<std::string> left = left_running(dir.path());
    EXPECT_EQ(left, std::vector<std::string>{}) << "a call's processes outlived it";
  }
}

// How a program that showed less than expected ended, for the failure's
// message: a terminal run that ends before its first prompt says nothing
// else.
std::string how_it_ended(Process& run) {
  if (!run.exited) wait_for_exit(run, 2s);
  if (!run.exited) return "still running";
  if (WIFSIGNALED(run.wait_status)) return "killed by signal " + std::to_string(WTERMSIG(run.wait_status));
  return "exit status " + std::to_string(WEXITSTATUS(run.wait_status));
}

// Types on a terminal once the program has settled at its prompt, and again
// if the program shows no sign of having read it: input typed while Wine
// sets up the terminal is lost. A repeated Enter or answer does no harm, as
// the answer read skips blank lines and the program ends after the answer.
bool type_until(Process& run, const std::string& keys, const std::string& then_shown) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::this_thread::sleep_for(terminal_settle * (attempt + 1));
    send(run, keys);
    if (then_shown.empty() ? wait_for_exit(run, 3s) : wait_for_output(run, then_shown, 3s)) {
      return true;
    }
  }
  return false;
}

// What a person sees: on a UTF-8 terminal every text of the quit path appears
// as UTF-8 characters, in order, whatever the program writes to a pipe.
class Terminal : public testing::TestWithParam<Program> {};

}  // namespace

// Names the program in test listings instead of dumping its bytes.
void PrintTo(Program program, std::ostream* os) {
  *os << (program == Program::restore ? "restore" : "optimiser");
}

namespace {

TEST_P(Terminal, ShowsTheTextsAsCharacters) {
  const bool restore = GetParam() == R;
  // In both programs' confirmation, and free of spaces, which Wine may draw
  // as cursor moves.
  const char next_text[] = "退出程序(注:这是唯一一次询问)";
  TempDir dir;
  Launch launch = prepare(dir.path(), e2e::Setup(GetParam(), phone()));
  launch.env.emplace_back("LANG=C.UTF-8");
  launch.env.emplace_back("TERM=xterm");
  Process run = start_on_terminal(launch);

  ASSERT_TRUE(wait_for_output(run, press_enter, 20s)) << how_it_ended(run) << "\n" << run.out;
  ASSERT_TRUE(type_until(run, "\r", next_text)) << run.out;
  ASSERT_TRUE(wait_for_output(run, input_prompt, 20s)) << run.out;
  ASSERT_TRUE(type_until(run, "0\r", "")) << run.out;
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);

  const std::string seen = as_seen(run.out);
  std::size_t at = 0;
  for (std::string line : lines_of(read_file(std::string(GOLDEN_DIR) + "/" +
                                             (restore ? "restore_quit.txt" : "quit.txt")))) {
    replace(line, "{devices}", "", false);
    line = as_seen(line);
    if (line.empty()) continue;
    const std::size_t found = seen.find(line, at);
    ASSERT_NE(found, std::string::npos) << "not shown, or out of order: " << line << "\nshown:\n"
                                        << seen.substr(at);
    at = found + line.size();
  }
}

#ifdef WINE
// On a console, QuickEdit is off for every adb call, even where a call turns
// it on again, and the user's mode is back once the program has ended. The
// fake adb.exe notes the mode it finds, also before and after the program.
struct QuickEditCase {
  const char* name;
  std::string phone;
  const char* answer;
};

void PrintTo(const QuickEditCase& c, std::ostream* os) { *os << c.name; }

class QuickEdit : public testing::TestWithParam<QuickEditCase> {};

TEST_P(QuickEdit, IsOffForEveryCallAndBackAfter) {
  const QuickEditCase& c = GetParam();
  TempDir dir;
  Launch launch = prepare(dir.path(), e2e::Setup(O, c.phone));
  const std::string program = std::filesystem::path(launch.argv.back()).filename().string();
  launch.argv = {WINE, "cmd", "/d", "/c",
                 "adb.exe --console-mode & " + program + " & adb.exe --console-mode"};
  launch.env.emplace_back("LANG=C.UTF-8");
  launch.env.emplace_back("TERM=xterm");
  Process run = start_on_terminal(launch);
  ASSERT_TRUE(wait_for_output(run, press_enter, 20s)) << how_it_ended(run) << "\n" << run.out;
  ASSERT_TRUE(type_until(run, "\r", "退出程序(注:这是唯一一次询问)")) << run.out;
  ASSERT_TRUE(wait_for_output(run, input_prompt, 20s)) << run.out;
  // The start notice shows that the answer 1 was read; the answer 0 ends the
  // program at once.
  const bool goes_on = std::string(c.answer) == "1";
  ASSERT_TRUE(type_until(run, std::string(c.answer) + "\r", goes_on ? "开始优化" : "")) << run.out;
  ASSERT_TRUE(wait_for_exit(run, 60s)) << run.out;

  const std::vector<std::string> calls = lines_of(read_file(dir.path() + "/adb.log"));
  const std::vector<std::string> modes = lines_of(read_file(dir.path() + "/console.log"));
  ASSERT_EQ(modes.size(), calls.size() + 2) << read_file(dir.path() + "/console.log");
  EXPECT_EQ(modes.front(), "quick_edit on") << "the console's own mode";
  for (std::size_t i = 1; i + 1 < modes.size(); ++i) {
    EXPECT_EQ(modes[i], "quick_edit off") << "call " << i << ": " << calls[i - 1];
  }
  EXPECT_EQ(modes.back(), modes.front()) << "the user's mode after the program";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, QuickEdit,
    testing::Values(QuickEditCase{"done_with_calls_that_turn_it_on", "sets_quick_edit\n" + phone(),
                                  "1"},
                    QuickEditCase{"quit", phone(), "0"}),
    [](const testing::TestParamInfo<QuickEditCase>& p) { return std::string(p.param.name); });
#endif

#ifndef WINE
// Ctrl+C (or Ctrl+\) typed while a command runs stops the whole run at once,
// as it would in a shell: the program dies of the same signal, runs nothing
// more and shows no box. On Windows the console itself sends Ctrl+C to every
// program attached to it, so this is the native programs' concern only.
struct InterruptCase {
  const char* name;
  Program program;
  const char* key;  // as typed on the terminal
  int signal;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class Interrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, StopsTheRunAtOnce) {
  const InterruptCase& c = GetParam();
  TempDir dir;
  // Every shell command takes long enough to be interrupted while it runs.
  Launch launch = prepare(dir.path(), e2e::Setup(c.program, phone("eeee", "slow 5\n")));
  launch.env.emplace_back("LANG=C.UTF-8");
  Process run = start_on_terminal(launch);
  ASSERT_TRUE(wait_for_output(run, press_enter, 20s)) << run.out;
  send(run, "\r");
  ASSERT_TRUE(wait_for_output(run, input_prompt, 20s)) << run.out;
  send(run, "1\r");

  // adb logs a call as it starts.
  const std::string log = dir.path() + "/adb.log";
  const std::vector<std::string> first_calls = {
      "devices", "devices", phone_serial + ": shell pm list packages -u --user 0",
      phone_serial + ": " + (c.program == R ? restore_commands() : optimiser_commands).front()};
  const auto deadline = Clock::now() + 20s;
  while (lines_of(read_file(log)).size() < first_calls.size() && Clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(lines_of(read_file(log)), first_calls);

  send(run, c.key);
  const auto typed = Clock::now();
  ASSERT_TRUE(wait_for_exit(run, 10s)) << run.out;
  EXPECT_LE(run.exited_at - typed, 2s);
  ASSERT_TRUE(WIFSIGNALED(run.wait_status)) << "exit status " << WEXITSTATUS(run.wait_status);
  EXPECT_EQ(WTERMSIG(run.wait_status), c.signal);
  EXPECT_EQ(run.out.find("----------------------------"), std::string::npos) << run.out;
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(lines_of(read_file(log)), first_calls);
}

#ifndef WINE
// Started with the signals the time limit and the calls rely on blocked, as
// a launcher may leave them, the program still ends a stuck call at its
// limit: a command it only waits for, the device check, whose wait no read
// interrupts.
TEST(BlockedSignals, StillEndAStuckCallAtItsLimit) {
  const Scenario& s = scenario_named("stops_when_adb_hangs_at_the_device_check");
  TempDir dir;
  Launch launch = prepare(dir.path(), s.setup);
  launch.blocked = {SIGALRM, SIGCHLD, SIGTERM, SIGHUP};
  Process run = start(launch);
  Clock::time_point last_typed;
  ASSERT_TRUE(play(s.steps, run, last_typed));
  EXPECT_EQ(run.out, expected_output(s));
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 1);
  const Seconds took = run.exited_at - last_typed;
  EXPECT_LE(took.count(), short_limit + 1 + 6.0) << "seconds from the start to the exit";
}
#endif

// adb's server on its port while the phone hangs: the box names the program
// holding the port only where it is not the adb the programs run, the same
// file by whatever path. A copy of adb elsewhere is another program.
struct ServerCase {
  const char* name;
  // Where the listener's file is: the program's own adb, a copy in a folder
  // off PATH, or a copy in a folder PATH names after the program's.
  enum class Listener { own, elsewhere, later_on_path } listener;
  // The listener's file replaced by another, as an update replaces adb
  // while its server runs.
  bool replaced = false;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

class Server : public testing::TestWithParam<ServerCase> {};

TEST_P(Server, IsNamedOnlyWhereItIsAnotherProgram) {
  if (!names_port_holders) GTEST_SKIP() << "the system names no program on a port";
  const ServerCase& c = GetParam();
  unsigned port = 0;
  {
    const PortTaken free_port;
    port = free_port.port();
  }
  TempDir dir;
  const e2e::Setup setup = with_env(with_limit({O, hanging_after(2) + phone()}, short_limit),
                               "ANDROID_ADB_SERVER_PORT=" + std::to_string(port));
  Launch launch = prepare(dir.path(), setup);
  std::string server = dir.path() + "/adb";
  using Listener = ServerCase::Listener;
  if (c.listener != Listener::own) {
    std::filesystem::create_directory(dir.path() + "/other");
    server = dir.path() + "/other/adb";
    std::filesystem::copy_file(dir.path() + "/adb", server);
  }
  if (c.listener == Listener::later_on_path) {
    for (std::string& entry : launch.env) {
      if (entry.rfind("PATH=", 0) == 0) entry += ":" + dir.path() + "/other";
    }
  }
  Process listening = start({{server, "--listen", std::to_string(port)}, dir.path(), {}});
  ASSERT_TRUE(wait_for_output(listening, "listening", 10s)) << listening.out;
  if (c.replaced) {
    std::filesystem::copy_file(server, server + ".new");
    std::filesystem::rename(server + ".new", server);
  }
  Process run = start(launch);
  Clock::time_point last_typed;
  ASSERT_TRUE(play(answer_1, run, last_typed));
  stop(listening);
  const std::string holder_line = to_gbk("占用adb端口的程序：") + server;
  EXPECT_NE(run.out.find(to_gbk(reason_adb_silent)), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(holder_line) != std::string::npos, c.listener != Listener::own) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Listeners, Server,
    testing::Values(ServerCase{"its_own_adb", ServerCase::Listener::own},
                    ServerCase{"its_own_adb_replaced_while_it_runs", ServerCase::Listener::own, true},
                    ServerCase{"a_copy_elsewhere", ServerCase::Listener::elsewhere},
                    ServerCase{"a_copy_later_on_path", ServerCase::Listener::later_on_path}),
                         [](const testing::TestParamInfo<ServerCase>& p) {
                           return std::string(p.param.name);
                         });

// The real adb client, where it is installed, against a program on its port
// that is not adb: it cannot start its server there, and the box says so and
// names that program, here the test itself.
TEST(RealAdb, NamesTheProgramOnItsPort) {
  const char real_adb[] = "/usr/bin/adb";
  if (!std::filesystem::exists(real_adb)) GTEST_SKIP() << "no adb installed";
  PortTaken taken;
  // Answers whatever adb asks with something that is not adb's protocol.
  std::thread answering([&taken] {
    for (;;) {
      const int connection = accept(taken.fd(), nullptr, nullptr);
      if (connection < 0) return;
      char request[256];
      if (read(connection, request, sizeof request) > 0) {
        const char reply[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
        (void)!write(connection, reply, sizeof reply - 1);
      }
      close(connection);
    }
  });
  TempDir dir;
  Launch launch = prepare(
      dir.path(), with_env({O, ""}, "ANDROID_ADB_SERVER_PORT=" + std::to_string(taken.port())));
  std::filesystem::create_symlink(real_adb, dir.path() + "/adb");
  // adb keeps its keys and its server's log there, not in the user's home.
  launch.env.push_back("HOME=" + dir.path());
  launch.env.push_back("TMPDIR=" + dir.path());
  Process run = start(launch);
  Clock::time_point last_typed;
  const testing::AssertionResult played = play(answer_1, run, last_typed);
  taken.stop();
  answering.join();
  ASSERT_TRUE(played);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 1);
  const std::string box = to_gbk(std::string(reason_adb_server) + "\n  占用adb端口的程序：" +
                                 own_path() + "\n----------------------------\n");
  EXPECT_NE(run.out.find(box), std::string::npos) << run.out;
}

// Waits until adb's log holds a line that contains the text.
bool logged(const std::string& log, const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (read_file(log).find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Killed while a call hangs (SIGTERM; SIGHUP when its terminal closes), the
// program ends the call with all it started, then dies of the same signal.
TEST(Killed, EndsTheCallItRunsFirst) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    TempDir dir;
    // The first command hangs, with the users' whole limit before it.
    Process run = start(prepare(dir.path(), e2e::Setup(O, hanging_after(3) + phone())));
    ASSERT_TRUE(wait_for_output(run, to_gbk(press_enter), 20s)) << run.out;
    send(run, "\n");
    ASSERT_TRUE(wait_for_output(run, to_gbk(input_prompt), 20s)) << run.out;
    send(run, "1\n");
    ASSERT_TRUE(logged(dir.path() + "/adb.log", "hangs: ", 20s));
    kill(run.pid, signal);
    ASSERT_TRUE(wait_for_exit(run, 5s)) << run.out;
    ASSERT_TRUE(WIFSIGNALED(run.wait_status)) << "exit status " << WEXITSTATUS(run.wait_status);
    EXPECT_EQ(WTERMSIG(run.wait_status), signal);
    const std::vector<std::string> left = left_running(dir.path());
    EXPECT_EQ(left, std::vector<std::string>{}) << "the call outlived the program";
  }
}

// Ctrl+Z while a call runs suspends the whole run, as a shell's job is
// suspended, and fg resumes it with the call's limit counted afresh: a run
// stopped for longer than the limit still goes through.
struct SuspendCase {
  const char* name;
  const char* call;  // the call that runs when Ctrl+Z is typed
  bool piped = false;  // the program's output goes on through tee
  // How the job is sent on: fg; bg; or bg, and fg once a call that reads
  // the terminal has stopped the job again in the background.
  enum class Then { fg, bg, bg_then_fg } then = Then::fg;
  std::string adb{};  // adb's own lines of the fake phone's state
};

void PrintTo(const SuspendCase& c, std::ostream* os) { *os << c.name; }

class Suspend : public testing::TestWithParam<SuspendCase> {};

// A shell with job control, as a user's would be, on a terminal, with the
// program's case laid out in dir; at its prompt.
Process start_interactive_shell(Launch& launch) {
  launch.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
  launch.env.emplace_back("LANG=C.UTF-8");
  launch.env.emplace_back("PS1=$ ");
  return start_on_terminal(launch);
}

TEST_P(Suspend, StopsTheJobAndGoesOn) {
  const SuspendCase& c = GetParam();
  using Then = SuspendCase::Then;
  // Through tee the program's output is no terminal's: its texts come as
  // GBK bytes.
  const auto shown = [&c](const std::string& text) { return c.piped ? to_gbk(text) : text; };
  TempDir dir;
  constexpr int limit = 2;
  // Every shell command takes half the limit.
  Launch launch = prepare(dir.path(), with_limit({O, c.adb + phone("eeee", "slow 1\n")}, limit));
  const std::string program = launch.argv.front();
  Process run = start_interactive_shell(launch);
  ASSERT_TRUE(wait_for_output(run, "$ ", 20s)) << run.out;
  send(run, program + (c.piped ? " | /usr/bin/tee " + dir.path() + "/run.log" : "") + "\r");
  ASSERT_TRUE(wait_for_output(run, shown(press_enter), 20s)) << run.out;
  send(run, "\r");
  ASSERT_TRUE(wait_for_output(run, shown(input_prompt), 20s)) << run.out;
  send(run, "1\r");

  const std::string log = dir.path() + "/adb.log";
  ASSERT_TRUE(logged(log, GetParam().call, 20s)) << read_file(log);
  send(run, "\x1a");
  // The whole job stops, a pipeline's other programs with it, and the shell
  // answers at once.
  ASSERT_TRUE(wait_for_output(run, "Stopped", 5s)) << run.out;
  send(run, "echo shell-$((6*7))\r");
  ASSERT_TRUE(wait_for_output(run, "shell-42", 5s)) << run.out;
  // Stopped with its call: nothing more reaches adb meanwhile.
  const std::string calls_when_stopped = read_file(log);
  std::this_thread::sleep_for(std::chrono::seconds(limit + 1));
  EXPECT_EQ(read_file(log), calls_when_stopped);
  if (c.then == Then::bg) {
    // Sent on in the background, the run goes on, and what is typed goes to
    // the shell, before and after the program ends.
    send(run, "bg\r");
    send(run, "echo typed-$((2+3))\r");
    ASSERT_TRUE(wait_for_output(run, "typed-5", 10s)) << run.out;
    ASSERT_TRUE(wait_for_output(run, shown("程序将于30s自动结束"), 60s)) << run.out;
    send(run, "wait\r");
  } else if (c.then == Then::bg_then_fg) {
    // In the background, the next call reads the terminal, which stops it:
    // the job stops with it, as any job does. fg brings it back with the
    // keyboard, and the run goes on.
    const std::size_t sent_on = run.out.size();
    send(run, "bg\r");
    bool stopped_again = false;
    for (int i = 0; i < 40 && !stopped_again; ++i) {
      std::this_thread::sleep_for(250ms);
      send(run, "jobs\r");
      stopped_again = wait_for_output(run, "Stopped", 250ms, sent_on);
    }
    ASSERT_TRUE(stopped_again) << run.out;
    send(run, "fg\r");
  } else {
    send(run, "fg\r");
  }
  ASSERT_TRUE(wait_for_output(run, shown("程序将于30s自动结束"), 60s)) << run.out;
  // The shell's echo of the line must not read as its answer.
  send(run, "echo \"exit \"\"status=$?\"\r");
  ASSERT_TRUE(wait_for_output(run, "exit status=", 20s)) << run.out;
  EXPECT_NE(run.out.find("exit status=0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(shown("优化完毕 重启手机后即可生效")), std::string::npos) << run.out;
  if (c.piped) {
    EXPECT_NE(read_file(dir.path() + "/run.log").find(to_gbk(done_notice)), std::string::npos);
  }
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Suspend,
    testing::Values(
        SuspendCase{"during_a_command", "shell pm disable-user com.xiaomi.ab"},
        SuspendCase{"during_a_query", "shell pm list packages -u --user 0"},
        SuspendCase{"in_a_pipeline", "shell pm disable-user com.xiaomi.ab", true},
        SuspendCase{"then_bg", "shell pm disable-user com.xiaomi.ab", false, SuspendCase::Then::bg},
        // The second device list, the quiet one that finds the phone, slow
        // as while adb restarts its server.
        SuspendCase{"during_a_slow_list_then_bg_then_fg", "devices\ndevices", false,
                    SuspendCase::Then::bg_then_fg, "slow_list 1\nreads_terminal\n"}),
    [](const testing::TestParamInfo<SuspendCase>& p) { return std::string(p.param.name); });

// The processes of the calls running from dir now, by their process ids.
std::vector<pid_t> adb_processes(const std::string& dir) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path() / "exe", unreadable).string() == dir + "/adb") {
      found.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
  }
  return found;
}

// Another program stops a call (SIGSTOP to its process group) and lets it
// go on a second later: the terminal had no part in it, so neither the
// program nor the user's job stops, and the run goes through within the
// call's limit.
TEST(StoppedByAnotherProgram, OnlyTheCallWaits) {
  TempDir dir;
  // The device check, which has the keyboard, is slow enough to be stopped.
  Launch launch = prepare(dir.path(), with_limit({O, "slow_list 2\n" + phone()}, 5));
  const std::string program = launch.argv.front();
  Process run = start_interactive_shell(launch);
  ASSERT_TRUE(wait_for_output(run, "$ ", 20s)) << run.out;
  send(run, program + "\r");
  ASSERT_TRUE(logged(dir.path() + "/adb.log", "devices", 20s));
  std::vector<pid_t> calls;
  for (int i = 0; i < 100 && calls.empty(); ++i) {
    calls = adb_processes(dir.path());
    if (calls.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(calls.size(), 1U);
  const pid_t group = getpgid(calls.front());
  ASSERT_GT(group, 0);
  ASSERT_EQ(kill(-group, SIGSTOP), 0);
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(kill(-group, SIGCONT), 0);
  ASSERT_TRUE(wait_for_output(run, press_enter, 20s)) << run.out;
  send(run, "\r");
  ASSERT_TRUE(wait_for_output(run, input_prompt, 20s)) << run.out;
  send(run, "1\r");
  ASSERT_TRUE(wait_for_output(run, "程序将于30s自动结束", 60s)) << run.out;
  send(run, "echo \"exit \"\"status=$?\"\r");
  ASSERT_TRUE(wait_for_output(run, "exit status=", 20s)) << run.out;
  EXPECT_NE(run.out.find("exit status=0"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Stopped"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(done_notice), std::string::npos) << run.out;
  send(run, "exit\r");
  wait_for_exit(run, 10s);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Interrupt,
    testing::Values(InterruptCase{"optimiser_ctrl_c", O, "\x03", SIGINT},
                    InterruptCase{"restore_ctrl_c", R, "\x03", SIGINT},
                    InterruptCase{"optimiser_ctrl_backslash", O, "\x1c", SIGQUIT}),
    [](const testing::TestParamInfo<InterruptCase>& p) { return std::string(p.param.name); });
#endif

INSTANTIATE_TEST_SUITE_P(Programs, ShippedExe, testing::Values(O, R),
                         [](const testing::TestParamInfo<Program>& p) {
                           return std::string(p.param == R ? "restore" : "optimiser");
                         });

INSTANTIATE_TEST_SUITE_P(Programs, Terminal, testing::Values(O, R),
                         [](const testing::TestParamInfo<Program>& p) {
                           return std::string(p.param == R ? "restore" : "optimiser");
                         });

INSTANTIATE_TEST_SUITE_P(Runs, Dialogue, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<Scenario>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace e2e
