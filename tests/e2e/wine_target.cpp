#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "e2e/target.hpp"

namespace e2e {

Launch prepare(const std::string& dir, FakeAdb adb) {
  // As the user has it: the exe in the folder it is started from, adb.bat
  // beside it where cmd.exe looks first. Wine's own PATH holds no adb.
  std::filesystem::copy_file(MIUI_EXE, dir + "/miui-optimiser.exe");
  if (adb != FakeAdb::missing) {
    const char* exit_line =
        adb == FakeAdb::succeeds ? "exit /b 0\r\n"
        : adb == FakeAdb::fails  ? "exit /b 1\r\n"
                                 : "if \"%4\"==\"com.xiaomi.ab\" exit /b 1\r\nexit /b 0\r\n";
    std::ofstream(dir + "/adb.bat", std::ios::binary)
        << "@echo off\r\n"
        << ">>adb.log echo %*\r\n"
        << "echo fake adb: %*\r\n"
        << exit_line;
  }
  const char* home = std::getenv("HOME");
  return Launch{{WINE, "miui-optimiser.exe"},
                dir,
                {std::string("HOME=") + (home ? home : "/tmp"), "WINEPREFIX=" WINE_PREFIX,
                 "WINEDEBUG=-all", "PATH=/usr/bin:/bin"}};
}

std::vector<std::string> adb_calls(const std::string& dir) {
  std::ifstream log(dir + "/adb.log", std::ios::binary);
  std::vector<std::string> calls;
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    calls.push_back(line);
  }
  return calls;
}

std::string console_text(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

}  // namespace e2e
