#include <sys/stat.h>

#include <fstream>

#include "e2e/target.hpp"

namespace e2e {

Launch prepare(const std::string& dir, FakeAdb adb) {
  if (adb != FakeAdb::missing) {
    const char* exit_line =
        adb == FakeAdb::succeeds ? "exit 0\n"
        : adb == FakeAdb::fails  ? "exit 1\n"
                                 : "case \"$*\" in *com.xiaomi.ab*) exit 1;; esac\nexit 0\n";
    const std::string path = dir + "/adb";
    std::ofstream(path) << "#!/bin/sh\n"
                        << "printf '%s\\n' \"$*\" >> '" << dir << "/adb.log'\n"
                        << "printf 'fake adb: %s\\n' \"$*\"\n"
                        << exit_line;
    chmod(path.c_str(), 0755);
  }
  // PATH holds only the test's folder, so the adb that a developer has
  // installed can never answer in place of the fake one.
  return Launch{{MIUI_EXE}, dir, {"PATH=" + dir}};
}

std::vector<std::string> adb_calls(const std::string& dir) {
  std::ifstream log(dir + "/adb.log");
  std::vector<std::string> calls;
  for (std::string line; std::getline(log, line);) calls.push_back(line);
  return calls;
}

std::string console_text(const std::string& text) { return text; }

}  // namespace e2e
