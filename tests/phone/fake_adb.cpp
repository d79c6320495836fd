// A stand-in for adb and the phone behind it, for the end-to-end tests: a
// small model of a phone whose state lives in the file "phone" beside this
// program, so a test sets the phone up, lets the program at it, and reads
// what became of it. Every call is logged to "adb.log" beside it too.
//
// The state file, a line each:
//   device               a phone is attached and authorised
//   legacy               its adb shell is the legacy one: one stream, CR LF
//                        line ends, and exit status 0 whatever happened
//   package NAME STATE   an installed package, STATE enabled or disabled
//   refuse NAME          pm refuses to change NAME (a SecurityException)
//   ignore NAME          pm claims to change NAME and leaves it as it was
//   deny_rm              rm is refused on the shared storage
//   folder               the ad folder exists on the shared storage
#include <cstdio>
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
#include <unistd.h>
#endif

namespace {

const char ad_folder[] = "/sdcard/Android/data/com.miui.systemAdSolution/files";

struct Phone {
  bool device = false;
  bool legacy = false;
  bool deny_rm = false;
  bool folder = false;
  std::map<std::string, bool> packages;  // name, enabled; in name order
  std::set<std::string> refused;
  std::set<std::string> ignored;
};

std::string own_folder() {
  char path[4096] = {};
#ifdef _WIN32
  GetModuleFileNameA(nullptr, path, sizeof path - 1);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/"));
#else
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string p(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return p.substr(0, p.rfind('/'));
#endif
}

Phone load(const std::string& file) {
  Phone phone;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word, name, state;
    words >> word >> name >> state;
    if (word == "device") phone.device = true;
    if (word == "legacy") phone.legacy = true;
    if (word == "deny_rm") phone.deny_rm = true;
    if (word == "folder") phone.folder = true;
    if (word == "package") phone.packages[name] = state == "enabled";
    if (word == "refuse") phone.refused.insert(name);
    if (word == "ignore") phone.ignored.insert(name);
  }
  return phone;
}

void save(const Phone& phone, const std::string& file) {
  std::ofstream out(file);
  if (phone.device) out << "device\n";
  if (phone.legacy) out << "legacy\n";
  if (phone.deny_rm) out << "deny_rm\n";
  if (phone.folder) out << "folder\n";
  for (const auto& [name, enabled] : phone.packages) {
    out << "package " << name << (enabled ? " enabled\n" : " disabled\n");
  }
  for (const std::string& name : phone.refused) out << "refuse " << name << "\n";
  for (const std::string& name : phone.ignored) out << "ignore " << name << "\n";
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

// pm disable-user and pm enable, as pm answers them.
Answer set_state(Phone& phone, const std::string& verb, const std::string& name) {
  const bool enable = verb == "enable";
  const std::string exception = "Exception occurred while executing '" + verb + "':\n";
  if (phone.packages.count(name) == 0) {
    return {"", exception + "java.lang.IllegalArgumentException: Unknown package: " + name + "\n",
            255};
  }
  if (phone.refused.count(name) != 0) {
    return {"",
            exception + "java.lang.SecurityException: Shell cannot change component state for " +
                name + " to " + (enable ? "1" : "3") + "\n",
            255};
  }
  if (phone.ignored.count(name) == 0) phone.packages[name] = enable;
  return {"Package " + name + " new state: " + (enable ? "enabled" : "disabled-user") + "\n", "",
          0};
}

Answer shell(Phone& phone, const std::vector<std::string>& args) {
  const std::string line = joined(args);
  if (args.size() == 3 && args[0] == "pm" && (args[1] == "disable-user" || args[1] == "enable")) {
    return set_state(phone, args[1], args[2]);
  }
  if (args.size() == 4 && args[0] == "pm" && args[1] == "list" && args[2] == "packages" &&
      (args[3] == "-e" || args[3] == "-d")) {
    Answer answer;
    for (const auto& [name, enabled] : phone.packages) {
      if (enabled == (args[3] == "-e")) answer.out += "package:" + name + "\n";
    }
    return answer;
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

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The bytes a phone sends, untouched by the runtime's text mode.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::string folder = own_folder();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::ofstream(folder + "/adb.log", std::ios::app) << joined(args) << "\n";

  const std::string state_file = folder + "/phone";
  Phone phone = load(state_file);
  Answer answer;
  if (args.size() == 1 && args[0] == "devices") {
    answer.out = "List of devices attached\n";
    if (phone.device) answer.out += "8a7c1d2e\tdevice\n";
    answer.out += "\n";
  } else if (!phone.device) {
    answer = {"", "adb: no devices/emulators found\n", 1};
  } else if (!args.empty() && args[0] == "shell") {
    answer = shell(phone, std::vector<std::string>(args.begin() + 1, args.end()));
    save(phone, state_file);
    if (phone.legacy) answer = {with_crlf(answer.out + answer.err), "", 0};
  } else {
    answer = {"", "adb: unknown command\n", 1};
  }
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  return answer.status;
}
