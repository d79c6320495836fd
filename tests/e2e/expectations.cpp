#include "e2e/expectations.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace e2e {

void replace(std::string& text, const std::string& mark, const std::string& with, bool required) {
  const std::size_t at = text.find(mark);
  if (at == std::string::npos) {
    if (required) throw std::runtime_error("transcript lacks " + mark);
    return;
  }
  text.replace(at, mark.size(), with);
}

bool cannot_load(const Scenario& s) {
  return s.setup.broken_adb || s.setup.phone.find("not_loaded ") != std::string::npos;
}

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

int misbehaves_after(const std::string& state, const std::string& word) {
  const std::size_t at = state.find(word + " ");
  return at == std::string::npos ? -1 : std::stoi(state.substr(at + word.size() + 1));
}
int hangs_after(const std::string& state) { return misbehaves_after(state, "hang_after"); }
int holds_after(const std::string& state) { return misbehaves_after(state, "hold_after"); }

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

// What adb devices prints for the model's state: nothing where there is no
// adb, else a line for each device attached, in the model's order.
std::string devices_output(const std::string& phone_state) {
  if (phone_state.empty() || phone_state.find("server_fails\n") != std::string::npos ||
      phone_state.find("server_dies\n") != std::string::npos || phone_state.find("crashes\n") != std::string::npos ||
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
    // The first state a device goes through, in place of its own.
    if (word == "listed_as" && !listed.empty() && !listed.back().empty()) {
      listed.back() = listed.back().substr(0, listed.back().find('\t') + 1) + serial + "\n";
    }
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

  replace(text, "{devices}", cannot_load(s) ? "" : devices_output(s.setup.phone));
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
// find the phone (and once more after a wait, the devices asked before it
// not asked again), the query of all its packages on each device asked; then
// the commands, the state queries, the removals and the queries once more;
// and the device list once more when the run is not done.
std::vector<std::string> planned_calls(const Scenario& s) {
  if (!s.calls.empty()) return s.calls;
  std::vector<std::string> calls = {"devices"};
  if (s.reach == Reach::quits || s.reach == Reach::check) return calls;
  calls.emplace_back("devices");
  for (const std::string& serial : s.asked_before_wait) {
    calls.push_back(serial + ": shell pm list packages -u --user 0");
  }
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
  if (cannot_load(s)) return {};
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
  // adb without its server fails every call but `adb version`, which needs
  // none.
  if (s.setup.phone.find("server_fails\n") != std::string::npos ||
      s.setup.phone.find("server_dies\n") != std::string::npos) {
    for (std::string& call : calls) {
      if (call != "version") as_logged("fails", call);
    }
  }
  if (s.setup.phone.find("crashes\n") != std::string::npos) {
    for (std::string& call : calls) as_logged("crashes", call);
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

DeviceLines by_device(const std::string& state) {
  DeviceLines devices;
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
    // What comes before the first device describes adb itself; when adb
    // lists a device is adb's, not the device's.
    const bool attachment = word == "arrives_after" || word == "back_after" || word == "listed_as";
    if (in_device && !attachment) (in_phone ? devices.phone : devices.others).push_back(line);
  }
  std::sort(devices.others.begin(), devices.others.end());
  return devices;
}

WatchedState state_in(const std::string& model_state) {
  const std::vector<std::string> lines = by_device(model_state).phone;
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  WatchedState state;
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

WatchedState state_of(const std::string& dir) { return state_in(read_file(dir + "/phone")); }

}  // namespace e2e
