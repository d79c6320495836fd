/*
 * Fits the tests to a program that runs directly on this system. prepare turns a Setup into a
 * Launch by joining what the layout helpers return, while the constants and small conversions give
 * shared code such as play and type_until this target's messages, timing and text handling.
 */
#include "e2e/target.hpp"

namespace e2e {

Launch prepare(const std::string& dir, const Setup& setup) {
  // PATH holds only the test's folder, so the adb that a developer has
  // installed can never answer in place of the fake one.
  Launch launch{{program_file(setup)}, lay_out_phone(dir, setup, "adb"), {"PATH=" + dir}};
  launch.env.insert(launch.env.end(), setup.env.begin(), setup.env.end());
  // Looks in the row's own entries, so a port given there wins over a picked one.
  const std::vector<std::string> port = own_server_port(setup.env);
  launch.env.insert(launch.env.end(), port.begin(), port.end());
  if (!setup.usb.empty()) launch.usb_tree = lay_out_usb_tree(dir, setup.usb);
  launch.open_files = setup.open_files;
  return launch;
}

// With no trace to read, holds_windows_rules succeeds on this target.
std::string trace_faults(const std::string& /*dir*/) { return ""; }

const bool exe_under_wine = false;
const char* const reason_adb_silent =
    "adb没有响应：请在终端中运行pkill adb结束adb，并关闭使用adb的其他程序（如scrcpy、安卓模拟器），"
    "或重启电脑，再重新运行程序";
const char* const reason_no_adb =
    "找不到adb：请安装系统软件包中的adb（如sudo apt install adb），或把platform-tools文件夹加入PATH，"
    "再重新运行程序";
const char* const reason_adb_crashed =
    "adb运行时崩溃：请重新安装系统软件包中的adb（如sudo apt install --reinstall adb），"
    "或把重新下载的platform-tools文件夹加入PATH，再重新运行程序";
const char* const reason_cannot_start =
    "电脑无法启动adb命令：请关闭一些程序，或在新打开的终端中（不设ulimit限制）再重新运行程序";
const bool names_port_holders = true;
const long long odd_status = 255;

std::string console_text(const std::string& text) { return text; }

// Zero makes type_until send its keys without a pause, on repeats too.
const std::chrono::milliseconds terminal_settle{0};

// Drops a carriage return only right before a line feed: "a\r\nb\rc" becomes "a\nb\rc".
std::string as_seen(const std::string& terminal_output) {
  std::string seen;
  for (std::size_t i = 0; i < terminal_output.size(); ++i) {
    const bool crlf = terminal_output[i] == '\r' && i + 1 < terminal_output.size() &&
                      terminal_output[i + 1] == '\n';
    if (!crlf) seen += terminal_output[i];
  }
  return seen;
}

}  // namespace e2e
