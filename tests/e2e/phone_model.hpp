// The fake phone's state as the rows write it (see tests/phone/fake_adb.cpp),
// and what the phone prints to the commands.
#pragma once

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "e2e/target.hpp"

namespace e2e {

inline const char* const watched[] = {"com.miui.systemAdSolution", "com.xiaomi.ab",
                               "com.miui.bugreport", "com.miui.analytics"};
inline const char ad_folder[] = "/sdcard/Android/data/com.miui.systemAdSolution/files";

// The watched packages' states, one letter each in their fixed order:
// e enabled, d disabled, r removed for the user, s disabled by the system
// itself, - not on the phone.
inline std::string package_lines(const std::string& states) {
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
inline const std::string phone_serial = "8a7c1d2e";

// Android's own packages, which every device has.
inline const std::string android_packages =
    "package android enabled\npackage com.android.phone enabled\n";

// One attached, authorised phone with a few packages of its own besides the
// watched ones, and the ad folder on it; each of the extra lines changes it.
inline std::string phone(const std::string& states = "eeee", const std::string& extra = "") {
  return "device " + phone_serial + "\nfolder\n" + android_packages + package_lines(states) + extra;
}

// As the optimiser leaves a phone that froze everything.
inline std::string optimised_phone(const std::string& states = "dddd", const std::string& extra = "") {
  std::string state = phone(states, extra);
  return state.erase(state.find("folder\n"), std::string("folder\n").size());
}

// The same phone in another state of adb's: unplugged, unauthorized, ...
inline std::string in_state(const std::string& state, const std::string& device_state) {
  return state.substr(0, state.find('\n')) + " " + device_state + state.substr(state.find('\n'));
}

// The watched packages as a second user of the phone has them (see
// package_lines): a second space, a work profile, dual apps.
inline std::string second_user(const std::string& states) {
  std::string lines = package_lines(states);
  for (std::size_t at = 0; (at = lines.find("package ", at)) != std::string::npos;) {
    lines.replace(at, 8, "second ");
  }
  return lines;
}

// adb that sends so many calls to a device, then fails the next itself.
inline std::string closed_after(int calls) { return "closed_after " + std::to_string(calls) + "\n"; }

// USB interfaces by class, subclass and protocol.
inline const std::vector<unsigned> mtp = {0xff, 0xff, 0x00};
inline const std::vector<unsigned> debugging = {0xff, 0x42, 0x01};
inline const std::vector<unsigned> fastboot = {0xff, 0x42, 0x03};

// The program may hold no more files open than these, its standard streams
// included (ulimit -n).
inline Setup with_open_files(Setup setup, unsigned most) {
  setup.open_files = most;
  return setup;
}

// The computer sees these USB devices.
inline Setup with_usb(Setup setup, std::vector<UsbDevice> usb) {
  setup.usb = std::move(usb);
  return setup;
}

// A tablet of another maker's, as adb and USB name it; with debugging on and
// none of the four, as the model lists it and as USB shows it.
inline const std::string tablet_serial = "R52N70ABC";
inline const std::string tablet = "device " + tablet_serial + "\n" + android_packages;
inline const UsbDevice tablet_on_usb{0x04e8, 0x6860, {mtp, debugging}, true, tablet_serial};

// USB devices that are no phone: storage behind a hub, of many kinds.
inline std::vector<UsbDevice> other_usb_devices(int count) {
  std::vector<UsbDevice> devices;
  for (int i = 0; i < count; ++i) {
    devices.push_back({0x0bda, static_cast<unsigned>(0x8000 + i), {{0x08, 0x06, 0x50}, {0x09, 0x00, 0x00}},
                       true, "S" + std::to_string(1000 + i)});
  }
  return devices;
}

inline std::vector<UsbDevice> joined_usb(std::vector<UsbDevice> first, const std::vector<UsbDevice>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// A phone adb lists with no serial.
inline const std::string serial_less_phone = "device -\nfolder\n" + android_packages + package_lines("eeee");

// adb that answers so many calls, then hangs on every call.
inline std::string hanging_after(int calls) { return "hang_after " + std::to_string(calls) + "\n"; }

// adb that cannot start its server, another program holding its port.
inline const std::string server_fails = "server_fails\n";
inline const std::string server_error =
    "* daemon not running; starting now at tcp:5037\n"
    "ADB server didn't ACK\n"
    "* failed to start daemon\n"
    "adb: failed to check server version: cannot connect to daemon\n";

// adb that crashes as it starts, as the newest releases do on Windows 7; and
// one whose server dies as it starts, as 34.0.5's does there, in its words.
inline const std::string crashes = "crashes\n";
inline const std::string server_dies = "server_dies\n";
inline const std::string server_died_error =
    "* daemon not running; starting now at tcp:5037\n"
    "could not read ok from ADB Server\n"
    "* failed to start daemon\n"
    "error: cannot connect to daemon\n";

// The release `adb version` names.
inline std::string adb_release(const std::string& release) { return "version " + release + "\n"; }

// adb.exe that Windows' loader refuses, finding no entry point it imports
// (0xC0000139): one built for later Windows, on Windows 7; or one beside a
// DLL of another release.
inline const std::string entry_point_missing = "not_loaded 3221225785\n";

// The Windows the exe runs on, as Wine's prefix names it ("win7").
inline Setup on_windows(Setup setup, const std::string& windows) {
  setup.windows = windows;
  return setup;
}

// The time limit on adb's calls that the rows where adb hangs give the
// program, in seconds.
inline constexpr int short_limit = 2;

// The program and adb in a folder of that name.
inline Setup in_folder(Setup setup, const std::string& folder) {
  setup.folder = folder;
  return setup;
}

// Another adb in the folder the program is started from.
inline Setup with_decoy_adb(Setup setup) {
  setup.decoy_adb = true;
  return setup;
}

// An adb.exe that Windows cannot load, its DLL missing, in place of the
// fake one.
inline Setup with_broken_adb(Setup setup) {
  setup.broken_adb = true;
  return setup;
}

inline Setup with_env(Setup setup, const std::string& entry) {
  setup.env.push_back(entry);
  return setup;
}

inline Setup with_limit(Setup setup, int seconds) {
  setup.env.push_back("MIUI_ADB_TIMEOUT=" + std::to_string(seconds));
  return setup;
}

// An emulator running on the computer, as adb lists it on its own; a device
// with none of the four.
inline const std::string emulator = "device emulator-5554\n" + android_packages;
inline const std::string not_a_miui_phone = "device " + phone_serial + "\n" + android_packages;
inline const std::string second_serial = "5b3f9e01";
inline const std::string second_phone =
    "device " + second_serial + "\nfolder\n" + android_packages + package_lines("eeee");
// A device adb reaches over the network (another phone over Wi-Fi, a TV
// box): adb cannot tell it from a phone, but it has none of the four.
inline const std::string address = "192.168.31.20:5555";
inline const std::string by_address = "device " + address + "\n" + android_packages;

// The phone with wireless debugging on, as adb lists it beside its USB
// entry: by the name mDNS found it by, which carries its serial, or by its
// address and port.
inline const std::string wireless_entry = "device adb-" + phone_serial + "-Zq3xRt._adb-tls-connect._tcp\nfolder\n" +
                                          android_packages + package_lines("eeee");
inline const std::string phone_address = "192.168.31.20:41235";
inline const std::string phone_by_address =
    "device " + phone_address + "\nfolder\n" + android_packages + package_lines("eeee");

// Devices over the network, none with the four, as a phone shop's bench may
// hold: their serials, and the model's lines for them.
inline std::vector<std::string> address_serials(int first, int count) {
  std::vector<std::string> serials;
  for (int i = first; i < first + count; ++i) serials.push_back("192.168.31." + std::to_string(100 + i) + ":5555");
  return serials;
}

inline std::string addresses(int first, int count) {
  std::string lines;
  for (const std::string& serial : address_serials(first, count)) {
    lines += "device " + serial + "\n" + android_packages;
  }
  return lines;
}

// Emulators that attach themselves to adb by a loopback address, MuMu's and
// Nox's, in a state of adb's ("" for device): on this computer, never the
// phone.
inline const std::string mumu_serial = "127.0.0.1:16384";
inline const std::string nox_serial = "127.0.0.1:62001";
inline std::string emulator_at(const std::string& serial, const std::string& state = "") {
  return "device " + serial + (state.empty() ? "" : " " + state) + "\n" + android_packages;
}

inline std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// adb that answers so many calls as usual, then answers the next with an
// exit status of its own; or leaves a process behind holding its output.
inline std::string status_after(int calls, long long status) {
  return "status_after " + std::to_string(calls) + " " + std::to_string(status) + "\n";
}
inline std::string holding_after(int calls, bool away, bool stuck = false) {
  return "hold_after " + std::to_string(calls) + (away ? " away" : "") + (stuck ? " stuck" : "") +
         "\n";
}

// What pm prints for each package whose state it sets.
inline std::string new_states(const std::string& state, const std::vector<std::string>& names,
                       const std::string& line_end = "\n") {
  std::string out;
  for (const std::string& name : names) out += "Package " + name + " new state: " + state + line_end;
  return out;
}

// What the restore program's two commands a package print, when both work.
inline std::string restored(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    out += "Package " + name + " installed for user: 0\n" + new_states("enabled", {name});
  }
  return out;
}

inline const std::vector<std::string> all_four(std::begin(watched), std::end(watched));

inline std::vector<std::string> all_but(const std::string& left_out) {
  std::vector<std::string> names;
  for (const std::string& name : all_four) {
    if (name != left_out) names.push_back(name);
  }
  return names;
}

// What pm prints on standard error when it throws.
inline std::string pm_error(const std::string& verb, const std::string& text) {
  return "Exception occurred while executing '" + verb + "':\njava.lang." + text + "\n";
}

inline std::string refusal(const std::string& verb, const std::string& name) {
  return pm_error(verb, "SecurityException: Shell cannot change component state for " + name +
                            " to " + (verb == "enable" ? "1" : "3"));
}

inline std::string hyperos_refusal() {
  return pm_error("disable-user", "SecurityException: Cannot disable system packages.");
}

inline std::string times(int count, const std::string& text) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// What adb says of a call aimed at the phone once it has gone.
inline const std::string phone_gone_error = "adb: device '" + phone_serial + "' not found\n";

}  // namespace e2e
