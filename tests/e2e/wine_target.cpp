#include <cstdlib>
#include <filesystem>

#include "e2e/target.hpp"

namespace e2e {

Launch prepare(const std::string& dir, const Setup& setup) {
  // As the user has it: the exe and adb.exe side by side. Wine's own PATH
  // holds no adb, so only the exe's folder can lead cmd.exe to it.
  const std::string exe =
      dir + "/" + std::filesystem::path(program_file(setup)).filename().string();
  std::filesystem::copy_file(program_file(setup), exe,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string cwd = lay_out_phone(dir, setup, "adb.exe");
  const char* home = std::getenv("HOME");
  Launch launch{{WINE, exe},
                cwd,
                {std::string("HOME=") + (home ? home : "/tmp"), "WINEPREFIX=" WINE_PREFIX,
                 "WINEDEBUG=-all", "PATH=/usr/bin:/bin"}};
  // Wine hands its own environment on to the Windows program, but for
  // COMSPEC, which it sets itself: the fake adb.exe starts the program with
  // that one.
  for (const std::string& entry : setup.env) {
    if (entry.rfind("COMSPEC=", 0) != 0) {
      launch.env.push_back(entry);
      continue;
    }
    const std::string name = std::filesystem::path(exe).filename().string();
    launch.argv = {WINE, dir + "/adb.exe", "--with", entry, name};
  }
  const std::vector<std::string> port = own_server_port(setup.env);
  launch.env.insert(launch.env.end(), port.begin(), port.end());
  return launch;
}

const bool names_port_holders = false;

std::string console_text(const std::string& text) { return with_crlf(text); }

}  // namespace e2e

namespace e2e {

const std::chrono::milliseconds terminal_settle{1000};

std::string as_seen(const std::string& terminal_output) {
  std::string seen;
  for (std::size_t i = 0; i < terminal_output.size(); ++i) {
    const char c = terminal_output[i];
    if (c == '\x1b' && i + 1 < terminal_output.size() && terminal_output[i + 1] == '[') {
      // A control sequence: parameters, then one final byte from @ to ~.
      i += 2;
      while (i < terminal_output.size() && (terminal_output[i] < '@' || terminal_output[i] > '~')) ++i;
      continue;
    }
    if (c == '\x1b' && i + 1 < terminal_output.size() && terminal_output[i + 1] == ']') {
      // An operating system command, the window title say: up to BEL.
      while (i < terminal_output.size() && terminal_output[i] != '\a') ++i;
      continue;
    }
    if (c != '\r' && c != ' ') seen += c;
  }
  return seen;
}

}  // namespace e2e
