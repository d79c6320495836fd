// A stand-in for adb and the devices behind it, for the end-to-end tests: a
// small model of the phones and emulators attached to a computer, whose
// state lives in the file "phone" beside this program, so a test sets them
// up, lets the program at them, and reads what became of them. Every call
// is logged to "adb.log" beside it too, with the device it went to:
// "devices" for the device list, "SERIAL: ARGS" for a call a device
// answered, "nowhere: ARGS" for one that reached none.
//
// The state file, a line each. Lines before the first "device" describe adb
// itself:
//   hang_after N           adb answers N more calls, then every call hangs
//                          (logged, then never returns), as with a wedged
//                          server
//   server_fails           adb cannot start its server: every call says so
//                          and exits 1, as when another program holds its port
//   server_dies            the server adb starts dies at once, as 34.0.5's does
//                          on Windows 7: every call that needs it says so in
//                          that release's words and exits 1
//   crashes                every call crashes as it starts (an access
//                          violation; SIGSEGV on POSIX), as the newest adb
//                          releases do on Windows 7
//   not_loaded STATUS      every call ends at once with STATUS, writing and
//                          logging nothing, as Windows' loader ends an exe it
//                          refuses: 3221225785 (0xC0000139, an entry point
//                          not found) for an adb built for later Windows
//   version RELEASE        the release `adb version` names, 36.0.0-13206524
//                          unless said; it needs no server
//   status_after N STATUS  adb answers N more calls, then answers the next as
//                          usual but exits with STATUS (Windows: any 32-bit
//                          value, 4294967294 say)
//   sets_quick_edit        every call turns the console's QuickEdit mode on
//                          as it ends, as a program that sets its own
//                          console mode may (Windows)
//   closed_after N         adb sends N more calls to a device, then fails the
//                          next one itself, before it reaches the device
//                          ("error: closed", exit 1, logged "closed: ARGS"),
//                          as on a cable's blip; once
//   hold_after N [away] [stuck]
//                          adb answers N more calls, then answers the next
//                          and leaves a process behind that holds its output
//                          open for 10 s, as adb that starts its server from
//                          a piped call; "away" puts that process out of the
//                          call's reach (a session of its own, a process
//                          broken away from the call's job); "stuck": that
//                          call then never ends
//   slow_list SECONDS      every device list takes that long, as while adb
//                          restarts its server
//   reads_terminal         every call reads the terminal once as it starts,
//                          as adb shell passes on what is typed: a call in a
//                          background job is stopped there (POSIX)
// "device" starts a device; every line after it describes that device, up to
// the next "device":
//   device SERIAL [STATE]  an attached device, in the state "device" (attached
//                          and authorised) unless another is given
//                          (unauthorized, offline, no_permissions, ...;
//                          unplugged: no longer attached). An emulator's
//                          serial is emulator-NNNN;
//                          "-" is a device adb lists with no serial
//   unplug_after N         it answers N more shell calls, then is unplugged
//   arrives_after N        it is not attached for adb's next N device lists,
//                          as a phone plugged in a moment before adb looks
//   back_after N           once unplugged, it is attached again after adb's
//                          next N device lists, as a phone whose cable
//                          slipped for a moment
//   back_as STATE...       once back after a slip, adb lists it in these
//                          states at its first device lists, one each, as a
//                          phone re-plugged is listed offline for a moment
//   listed_as STATE...     adb lists it in these states at its next device
//                          lists, one each, before the state it has, as a
//                          phone plugged in a moment ago goes through
//                          authorizing and offline; until then calls find
//                          it in the state adb lists next
//   legacy                 its adb shell is the legacy one: one stream, CR LF
//                          line ends, and exit status 0 whatever happened
//   slow SECONDS           every shell command takes that long
//   list_fails [FILTER]    pm list packages fails, as while the system is
//                          still starting; with -e, -d or -u, only that one
//   package NAME STATE     a package in the system image, STATE enabled,
//                          disabled, removed (uninstalled for the user), or
//                          system_disabled (disabled by the system, not the
//                          user: the shell may not change it), as the main
//                          user (0) has it
//   second NAME STATE      the same package as a second user (10) has it: a
//                          second space, a work profile, dual apps. pm changes
//                          the main user's unless told another; a listing
//                          without --user covers both, a package enabled in
//                          either enabled
//   foreground USER        the user in the foreground (0 unless said), whom
//                          pm install-existing serves unless told another
//   refuse NAME            pm refuses to change NAME's state (MIUI's words)
//   protect NAME           pm refuses to disable NAME (HyperOS 2's words)
//   keep NAME              pm uninstall fails for NAME
//   root_only NAME         pm uninstall refuses NAME for a user, as Android
//                          17 does for a system app
//   ignore NAME            pm claims every change to NAME and makes none
//   wiped NAME             NAME's data was cleared when it was removed
//   deny_rm                rm is refused on the shared storage
//   deny_ls                ls is refused there too
//   folder                 the ad folder exists on the shared storage
//
// adb sends a call to the device that ANDROID_SERIAL names, or else to the
// only device attached, and says so when it cannot.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

const char ad_folder[] = "/sdcard/Android/data/com.miui.systemAdSolution/files";

struct Phone {
  std::string serial;
  std::string state = "device";
  int unplug_after = 0;  // 0: stays
  int arrives_after = 0;  // device lists before it is attached
  int back_after = -1;    // once unplugged, device lists before it is back; -1: never
  std::vector<std::string> listed_as;  // the states of its next device lists
  std::vector<std::string> back_as;    // those of its first lists once back
  bool legacy = false;
  int slow = 0;
  std::string list_fails;  // the filter that fails, "all", or empty
  bool deny_rm = false;
  bool deny_ls = false;
  bool folder = false;
  std::map<std::string, std::string> packages;  // name, state; in name order
  std::map<std::string, std::string> second;    // the second user's
  std::map<std::string, std::set<std::string>> marks;  // refuse, protect, ...: the names
  int foreground = 0;  // the user in the foreground: 0, or the second, 10
};

// adb itself, as the lines before the first device describe it.
struct Adb {
  int hang_after = -1;  // -1: never hangs
  bool server_fails = false;
  int status_after = -1;
  long long status = 0;
  int closed_after = -1;
  int hold_after = -1;
  bool hold_away = false;
  bool hold_stuck = false;
  bool sets_quick_edit = false;
  int slow_list = 0;
  bool reads_terminal = false;
  bool server_dies = false;
  bool crashes = false;
  long long not_loaded = 0;  // the loader's status; 0: it loads
  std::string version = "36.0.0-13206524";
};

// What adb says where its server cannot start: another program holds its
// port; or, as 34.0.5's on Windows 7, the server died as it started.
const char server_held_off[] =
    "* daemon not running; starting now at tcp:5037\n"
    "ADB server didn't ACK\n"
    "* failed to start daemon\n"
    "adb: failed to check server version: cannot connect to daemon\n";
const char server_died[] =
    "* daemon not running; starting now at tcp:5037\n"
    "could not read ok from ADB Server\n"
    "* failed to start daemon\n"
    "error: cannot connect to daemon\n";

const char* const mark_words[] = {"refuse", "protect", "keep", "root_only", "ignore", "wiped"};

bool marked(const Phone& phone, const std::string& mark, const std::string& name) {
  const auto found = phone.marks.find(mark);
  return found != phone.marks.end() && found->second.count(name) != 0;
}

// The folder this program is in, found with the wide API on Windows, so that
// a folder named in characters the system's code page lacks works too.
std::filesystem::path own_folder() {
#ifdef _WIN32
  wchar_t path[32768] = {};
  GetModuleFileNameW(nullptr, path, 32767);
  return std::filesystem::path(path).parent_path();
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

std::vector<Phone> load(const std::filesystem::path& file, Adb& adb) {
  std::vector<Phone> devices;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word, name, state;
    words >> word >> name >> state;
    if (word == "device") {
      devices.emplace_back();
      devices.back().serial = name == "-" ? "" : name;
      if (!state.empty()) devices.back().state = state;
      continue;
    }
    if (devices.empty()) {
      if (word == "hang_after") adb.hang_after = std::stoi(name);
      if (word == "server_fails") adb.server_fails = true;
      if (word == "server_dies") adb.server_dies = true;
      if (word == "crashes") adb.crashes = true;
      if (word == "not_loaded") adb.not_loaded = std::stoll(name);
      if (word == "version") adb.version = name;
      if (word == "status_after") {
        adb.status_after = std::stoi(name);
        adb.status = std::stoll(state);
      }
      if (word == "sets_quick_edit") adb.sets_quick_edit = true;
      if (word == "slow_list") adb.slow_list = std::stoi(name);
      if (word == "reads_terminal") adb.reads_terminal = true;
      if (word == "closed_after") adb.closed_after = std::stoi(name);
      if (word == "hold_after") {
        adb.hold_after = std::stoi(name);
        std::string more;
        words >> more;
        adb.hold_away = state == "away";
        adb.hold_stuck = state == "stuck" || more == "stuck";
      }
      continue;
    }
    Phone& phone = devices.back();
    if (word == "unplug_after") phone.unplug_after = std::stoi(name);
    if (word == "arrives_after") phone.arrives_after = std::stoi(name);
    if (word == "back_after") phone.back_after = std::stoi(name);
    if (word == "listed_as" || word == "back_as") {
      std::vector<std::string>& states = word == "listed_as" ? phone.listed_as : phone.back_as;
      states = {name};
      for (std::string more = state; !more.empty(); more.clear(), words >> more) states.push_back(more);
    }
    if (word == "legacy") phone.legacy = true;
    if (word == "slow") phone.slow = std::stoi(name);
    if (word == "list_fails") phone.list_fails = name.empty() ? "all" : name;
    if (word == "deny_rm") phone.deny_rm = true;
    if (word == "deny_ls") phone.deny_ls = true;
    if (word == "second") phone.second[name] = state;
    if (word == "foreground") phone.foreground = std::stoi(name);
    if (word == "folder") phone.folder = true;
    if (word == "package") phone.packages[name] = state;
    for (const char* mark : mark_words) {
      if (word == mark) phone.marks[mark].insert(name);
    }
  }
  return devices;
}

void save(const Adb& adb, const std::vector<Phone>& devices, const std::filesystem::path& file) {
  std::ofstream out(file);
  if (adb.hang_after >= 0) out << "hang_after " << adb.hang_after << "\n";
  if (adb.server_fails) out << "server_fails\n";
  if (adb.server_dies) out << "server_dies\n";
  if (adb.crashes) out << "crashes\n";
  if (adb.not_loaded != 0) out << "not_loaded " << adb.not_loaded << "\n";
  if (adb.version != Adb{}.version) out << "version " << adb.version << "\n";
  if (adb.status_after >= 0) out << "status_after " << adb.status_after << " " << adb.status << "\n";
  if (adb.sets_quick_edit) out << "sets_quick_edit\n";
  if (adb.slow_list != 0) out << "slow_list " << adb.slow_list << "\n";
  if (adb.reads_terminal) out << "reads_terminal\n";
  if (adb.closed_after >= 0) out << "closed_after " << adb.closed_after << "\n";
  if (adb.hold_after >= 0) {
    out << "hold_after " << adb.hold_after << (adb.hold_away ? " away" : "")
        << (adb.hold_stuck ? " stuck" : "") << "\n";
  }
  for (const Phone& phone : devices) {
    out << "device " << (phone.serial.empty() ? "-" : phone.serial)
        << (phone.state == "device" ? "" : " " + phone.state) << "\n";
    if (phone.unplug_after > 0) out << "unplug_after " << phone.unplug_after << "\n";
    if (phone.arrives_after > 0) out << "arrives_after " << phone.arrives_after << "\n";
    if (phone.back_after >= 0) out << "back_after " << phone.back_after << "\n";
    if (!phone.listed_as.empty()) {
      out << "listed_as";
      for (const std::string& listed : phone.listed_as) out << " " << listed;
      out << "\n";
    }
    if (!phone.back_as.empty()) {
      out << "back_as";
      for (const std::string& listed : phone.back_as) out << " " << listed;
      out << "\n";
    }
    if (phone.legacy) out << "legacy\n";
    if (phone.slow != 0) out << "slow " << phone.slow << "\n";
    if (!phone.list_fails.empty()) {
      out << "list_fails" << (phone.list_fails == "all" ? "" : " " + phone.list_fails) << "\n";
    }
    if (phone.deny_rm) out << "deny_rm\n";
    if (phone.deny_ls) out << "deny_ls\n";
    if (phone.folder) out << "folder\n";
    if (phone.foreground != 0) out << "foreground " << phone.foreground << "\n";
    for (const auto& [name, state] : phone.packages) {
      out << "package " << name << " " << state << "\n";
    }
    for (const auto& [name, state] : phone.second) {
      out << "second " << name << " " << state << "\n";
    }
    for (const auto& [mark, names] : phone.marks) {
      for (const std::string& name : names) out << mark << " " << name << "\n";
    }
  }
}

std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

struct Answer {
  std::string out;
  std::string err;
  int status = 0;
};

// What pm prints on standard error when the command throws.
Answer thrown(const std::string& verb, const std::string& exception, int status = 255) {
  return {"", "Exception occurred while executing '" + verb + "':\n" + exception + "\n", status};
}

// A user's packages: the main user's (0), or the second user's (10).
std::map<std::string, std::string>& packages_of(Phone& phone, int user) {
  return user == 0 ? phone.packages : phone.second;
}

bool installed(const std::map<std::string, std::string>& packages, const std::string& name) {
  const auto found = packages.find(name);
  return found != packages.end() && found->second != "removed";
}

// pm disable-user and pm enable, as pm answers them, for the main user
// unless another is named. A package removed for the user is unknown to
// them; one the system disabled itself the shell may not change at all.
Answer set_state(Phone& phone, const std::string& verb, const std::string& name, int user) {
  const bool enable = verb == "enable";
  std::map<std::string, std::string>& packages = packages_of(phone, user);
  if (!installed(packages, name)) {
    return thrown(verb, "java.lang.IllegalArgumentException: Unknown package: " + name);
  }
  if (packages[name] == "system_disabled") {
    return thrown(verb, "java.lang.SecurityException: Shell cannot change component state for " +
                            name + "/null to " + (enable ? "1" : "3"));
  }
  if (marked(phone, "refuse", name)) {
    return thrown(verb, "java.lang.SecurityException: Shell cannot change component state for " +
                            name + " to " + (enable ? "1" : "3"));
  }
  if (!enable && marked(phone, "protect", name)) {
    return thrown(verb, "java.lang.SecurityException: Cannot disable system packages.");
  }
  if (!marked(phone, "ignore", name)) packages[name] = enable ? "enabled" : "disabled";
  return {"Package " + name + " new state: " + (enable ? "enabled" : "disabled-user") + "\n", "",
          0};
}

// pm uninstall [-k] [--user 0] NAME. A system package can only be removed for
// a user; -k keeps its data for a later install-existing.
Answer uninstall(Phone& phone, const std::vector<std::string>& args) {
  bool keep_data = false;
  bool for_user = false;
  std::string name;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "-k") {
      keep_data = true;
    } else if (args[i] == "--user" && i + 1 < args.size() && args[i + 1] == "0") {
      for_user = true;
      ++i;
    } else {
      name = args[i];
    }
  }
  if (!installed(phone.packages, name)) return {"Failure [not installed for 0]\n", "", 1};
  if (marked(phone, "root_only", name)) {
    return {"Failure [only root can delete system app for a particular user]\n", "", 1};
  }
  if (!for_user || marked(phone, "keep", name)) {
    return {"Failure [DELETE_FAILED_INTERNAL_ERROR]\n", "", 1};
  }
  if (!marked(phone, "ignore", name)) {
    phone.packages[name] = "removed";
    if (!keep_data) phone.marks["wiped"].insert(name);
  }
  return {"Success\n", "", 0};
}

// pm install-existing for the user named, or else for the user in the
// foreground, as since Android 10.
Answer install_existing(Phone& phone, const std::string& name, int user) {
  std::map<std::string, std::string>& packages = packages_of(phone, user);
  if (packages.count(name) == 0) {
    return thrown("install-existing",
                  "android.content.pm.PackageManager$NameNotFoundException: Package " + name +
                      " doesn't exist",
                  1);
  }
  if (packages[name] == "removed" && !marked(phone, "ignore", name)) packages[name] = "enabled";
  return {"Package " + name + " installed for user: " + std::to_string(user) + "\n", "", 0};
}

// pm list packages -e, -d or -u: enabled, disabled, or every package the
// phone has, those removed for the user included; for the main user, or
// without a user for every user together (Android 13 on).
Answer list(const Phone& phone, const std::string& filter, bool every_user) {
  std::map<std::string, std::string> states = phone.packages;
  if (every_user) {
    for (const auto& [name, state] : phone.second) {
      std::string& together = states[name];
      if (together.empty() || state == "enabled" || (state != "removed" && together == "removed")) {
        together = state;
      }
    }
  }
  Answer answer;
  for (const auto& [name, state] : states) {
    const bool disabled = state == "disabled" || state == "system_disabled";
    const bool listed = filter == "-u" || (filter == "-e" && state == "enabled") ||
                        (filter == "-d" && disabled);
    if (listed) answer.out += "package:" + name + "\n";
  }
  return answer;
}

Answer shell(Phone& phone, const std::vector<std::string>& all_args) {
  const std::string line = joined(all_args);
  // "--user N" after a package verb names the user it acts on: 0, or the
  // second user, 10; -1 where none is named.
  std::vector<std::string> args = all_args;
  int user = -1;
  const bool package_verb = args.size() >= 2 && args[0] == "pm" &&
                            (args[1] == "disable-user" || args[1] == "enable" ||
                             args[1] == "install-existing");
  if (package_verb && args.size() == 5 && args[2] == "--user") {
    user = args[3] == "0" ? 0 : 10;
    args.erase(args.begin() + 2, args.begin() + 4);
  }
  if (args.size() == 3 && args[0] == "pm" && (args[1] == "disable-user" || args[1] == "enable")) {
    return set_state(phone, args[1], args[2], user < 0 ? 0 : user);
  }
  if (args.size() >= 3 && args[0] == "pm" && args[1] == "uninstall") return uninstall(phone, args);
  if (args.size() == 3 && args[0] == "pm" && args[1] == "install-existing") {
    return install_existing(phone, args[2], user < 0 ? phone.foreground : user);
  }
  const bool main_user = args.size() == 6 && args[4] == "--user" && args[5] == "0";
  if ((args.size() == 4 || main_user) && args[0] == "pm" && args[1] == "list" &&
      args[2] == "packages" && (args[3] == "-e" || args[3] == "-d" || args[3] == "-u")) {
    if (phone.list_fails == "all" || phone.list_fails == args[3]) {
      return {"", "Error: Could not access the Package Manager.  Is the system running?\n", 1};
    }
    return list(phone, args[3], !main_user);
  }
  if (line == std::string("ls -d ") + ad_folder) {
    if (phone.deny_ls) return {"", std::string("ls: ") + ad_folder + ": Permission denied\n", 1};
    if (phone.folder) return {std::string(ad_folder) + "\n", "", 0};
    return {"", std::string("ls: ") + ad_folder + ": No such file or directory\n", 1};
  }
  if (line == std::string("rm -f -r ") + ad_folder) {
    if (phone.deny_rm) return {"", std::string("rm: ") + ad_folder + ": Permission denied\n", 1};
    phone.folder = false;
    return {};
  }
  return {"", "/system/bin/sh: " + (args.empty() ? std::string() : args[0]) +
                  ": inaccessible or not found\n",
          127};
}

std::string with_crlf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// The state a device is in now: one it goes through first, or its own.
const std::string& state_now(const Phone& phone) {
  return phone.listed_as.empty() ? phone.state : phone.listed_as.front();
}

// A state as Linux's adb lists it: a device it may not open with the reason.
std::string listed_state(const Phone& phone) {
  if (state_now(phone) != "no_permissions") return state_now(phone);
  return "no permissions (user in plugdev group; are your udev rules wrong?); see "
         "[http://developer.android.com/tools/device.html]";
}

// The device adb sends a call to, or what adb itself says when it has none
// it can use: the one ANDROID_SERIAL names, or else the only one attached.
Phone* target(std::vector<Phone>& devices, Answer& refusal) {
  std::vector<Phone*> attached;
  for (Phone& phone : devices) {
    if (phone.state != "unplugged" && phone.arrives_after == 0) attached.push_back(&phone);
  }
  const char* const serial = std::getenv("ANDROID_SERIAL");
  Phone* chosen = nullptr;
  if (serial != nullptr && *serial != '\0') {
    for (Phone* phone : attached) {
      if (phone->serial == serial) chosen = phone;
    }
    if (chosen == nullptr) {
      refusal = {"", "adb: device '" + std::string(serial) + "' not found\n", 1};
      return nullptr;
    }
  } else if (attached.empty()) {
    refusal = {"", "adb: no devices/emulators found\n", 1};
    return nullptr;
  } else if (attached.size() > 1) {
    refusal = {"", "adb: more than one device/emulator\n", 1};
    return nullptr;
  } else {
    chosen = attached[0];
  }
  if (state_now(*chosen) == "unauthorized") {
    refusal = {"",
               "adb: device unauthorized.\n"
               "This adb server's $ADB_VENDOR_KEYS is not set\n"
               "Try 'adb kill-server' if that seems wrong.\n"
               "Otherwise check for a confirmation dialog on your device.\n",
               1};
    return nullptr;
  }
  if (state_now(*chosen) == "no_permissions") {
    refusal = {"", "adb: insufficient permissions for device: user in plugdev group; are your udev "
                   "rules wrong?\n",
               1};
    return nullptr;
  }
  if (state_now(*chosen) != "device") {
    refusal = {"", "adb: device " + state_now(*chosen) + "\n", 1};
    return nullptr;
  }
  return chosen;
}

void pause_for(int seconds) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(seconds) * 1000);
#else
  sleep(static_cast<unsigned>(seconds));
#endif
}

[[noreturn]] void hang() {
  for (;;) pause_for(3600);
}

// An exception no one handles, as a crashing adb.exe meets one; a fault's
// signal on POSIX.
[[noreturn]] void crash() {
#ifdef _WIN32
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
  std::raise(SIGSEGV);
#endif
  std::abort();
}

// Where standard input is a console, its QuickEdit mode as this call found
// it goes to console.log beside this program, a line a call.
void log_quick_edit(const std::filesystem::path& folder, bool then_turn_on) {
#ifdef _WIN32
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode) == 0) return;
  std::ofstream(folder / "console.log", std::ios::app)
      << "quick_edit " << ((mode & ENABLE_QUICK_EDIT_MODE) != 0 ? "on" : "off") << std::endl;
  if (then_turn_on) SetConsoleMode(input, mode | ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE);
#else
  (void)folder;
  (void)then_turn_on;
#endif
}

// Reads what was typed on the program's terminal, without waiting for it:
// the terminal stops a reader in a background job all the same.
void read_terminal() {
#ifndef _WIN32
  const int terminal = open("/dev/tty", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (terminal < 0) return;
  char typed[64];
  (void)!read(terminal, typed, sizeof typed);
  close(terminal);
#endif
}

// Counts a call down to the one a misbehaviour is for: true at that call.
bool count_down(int& calls_left) {
  if (calls_left < 0) return false;
  return calls_left-- == 0;
}

// The process that holds this call's output open: a copy of this program
// that only waits.
void leave_holder(bool away) {
#ifdef _WIN32
  wchar_t self[32768] = {};
  GetModuleFileNameW(nullptr, self, 32767);
  wchar_t command_line[] = L"adb.exe --hold";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(self, command_line, nullptr, nullptr, TRUE,
                     away ? CREATE_BREAKAWAY_FROM_JOB : 0, nullptr, nullptr, &startup,
                     &started) != 0) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
#else
  if (fork() == 0) {
    if (away) setsid();
    pause_for(10);
    _exit(0);
  }
#endif
}

#ifdef _WIN32
// Runs a command line and ends as it ends, its exit status handed on
// unchanged; the given status where it cannot start.
int run_to_its_end(std::string command_line, STARTUPINFOA& startup, int not_started) {
  PROCESS_INFORMATION started{};
  if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &started) == 0) {
    return not_started;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(started.hProcess, &code);
  return static_cast<int>(code);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The bytes a phone sends, untouched by the runtime's text mode.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  if (argc == 2 && std::string(argv[1]) == "--hold") {
    pause_for(10);
    return 0;
  }
#ifndef _WIN32
  // Not adb's: listens on the loopback port given, as adb's own server does
  // on its port, for a minute or until ended; says "listening" once it does.
  if (argc == 3 && std::string(argv[1]) == "--listen") {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = htons(static_cast<uint16_t>(std::stoi(argv[2])));
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 ||
        listen(server, 1) != 0) {
      return 1;
    }
    std::puts("listening");
    std::fflush(stdout);
    pause_for(60);
    return 0;
  }
#else
  // Not adb's: a stand-in for cmd.exe, named by COMSPEC, that hands on the
  // exit status of what it runs as Windows' cmd.exe does (Wine's turns 259
  // into 0). It knows the two redirections the programs write.
  if (argc >= 3 && std::string(argv[1]) == "/d" && std::string(argv[2]) == "/c") {
    std::string line = GetCommandLineA();
    line = line.substr(line.find(" /c ") + 4);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const auto ends_with = [&line](const std::string& end) {
      return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    if (ends_with(" 2>NUL")) {
      SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
      error = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
      line.resize(line.size() - 6);
    } else if (ends_with(" 2>&1")) {
      error = GetStdHandle(STD_OUTPUT_HANDLE);
      line.resize(line.size() - 5);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = error;
    return run_to_its_end(line, startup, 9009);
  }
#endif
  const std::filesystem::path folder = own_folder();
  // Not adb's: how the console is left once the program has ended.
  if (argc == 2 && std::string(argv[1]) == "--console-mode") {
    log_quick_edit(folder, false);
    return 0;
  }
  const std::filesystem::path state_file = folder / "phone";
  Adb adb;
  std::vector<Phone> devices = load(state_file, adb);
  if (adb.not_loaded != 0) return static_cast<int>(adb.not_loaded);
  log_quick_edit(folder, adb.sets_quick_edit);
  if (adb.reads_terminal) read_terminal();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::ofstream log(folder / "adb.log", std::ios::app);

  Answer answer;
  if (adb.crashes) {
    log << "crashes: " << joined(args) << std::endl;
    crash();
  }
  if (adb.hang_after == 0) {
    log << "hangs: " << joined(args) << std::endl;
    hang();
  }
  // The calls left before a misbehaviour are counted in the state file.
  const bool counting =
      adb.hang_after > 0 || adb.status_after >= 0 || adb.hold_after >= 0 || adb.closed_after >= 0;
  if (adb.hang_after > 0) --adb.hang_after;
  const bool odd_status = count_down(adb.status_after);
  const bool hold = count_down(adb.hold_after);
  const bool to_device = !(args.size() == 1 && args[0] == "devices");
  const bool closed = to_device && count_down(adb.closed_after);
  if (counting) save(adb, devices, state_file);
  if (args.size() == 1 && args[0] == "version") {
    log << "version" << std::endl;
    answer.out = "Android Debug Bridge version 1.0.41\nVersion " + adb.version + "\nInstalled as " +
                 (folder / "adb").string() + "\n";
  } else if (adb.server_fails || adb.server_dies) {
    log << "fails: " << joined(args) << std::endl;
    answer = {"", adb.server_dies ? server_died : server_held_off, 1};
  } else if (args.size() == 1 && args[0] == "devices") {
    log << "devices" << std::endl;
    pause_for(adb.slow_list);
    answer.out = "List of devices attached\n";
    // Whether a device's state moves on with this list.
    bool moved = false;
    for (Phone& phone : devices) {
      if (phone.arrives_after > 0) {
        --phone.arrives_after;
        moved = true;
        continue;
      }
      if (phone.state == "unplugged" && phone.back_after > 0) {
        --phone.back_after;
        moved = true;
      } else if (phone.state == "unplugged" && phone.back_after == 0) {
        phone.state = "device";
        phone.back_after = -1;
        phone.listed_as = phone.back_as;
        phone.back_as.clear();
        moved = true;
      }
      if (phone.state == "unplugged") continue;
      answer.out += (phone.serial.empty() ? "(no serial number)" : phone.serial) + "\t" +
                    listed_state(phone) + "\n";
      if (!phone.listed_as.empty()) {
        phone.listed_as.erase(phone.listed_as.begin());
        moved = true;
      }
    }
    if (moved) save(adb, devices, state_file);
    answer.out += "\n";
  } else if (closed) {
    log << "closed: " << joined(args) << std::endl;
    answer = {"", "error: closed\n", 1};
  } else if (Phone* const phone = target(devices, answer)) {
    log << (phone->serial.empty() ? "-" : phone->serial) << ": " << joined(args) << std::endl;
    if (!args.empty() && args[0] == "shell") {
      pause_for(phone->slow);
      answer = shell(*phone, std::vector<std::string>(args.begin() + 1, args.end()));
      if (phone->unplug_after > 0 && --phone->unplug_after == 0) phone->state = "unplugged";
      save(adb, devices, state_file);
      if (phone->legacy) answer = {with_crlf(answer.out + answer.err), "", 0};
    } else {
      answer = {"", "adb: unknown command\n", 1};
    }
  } else {
    log << "nowhere: " << joined(args) << std::endl;
  }
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  std::fflush(stdout);
  if (hold) leave_holder(adb.hold_away);
  if (hold && adb.hold_stuck) hang();
  return odd_status ? static_cast<int>(adb.status) : answer.status;
}
