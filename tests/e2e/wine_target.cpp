#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/personality.h>
#include <sys/wait.h>

#include "e2e/support.hpp"
#include "e2e/target.hpp"

namespace e2e {
namespace {

// Wine 8 maps the shared user data at a fixed address as each process
// starts. Where the kernel lays a new process out at random, that address is
// now and then taken and the process dies unborn ("failed to map the shared
// user data", about one start in 8,000 here): cmd.exe then says it cannot
// find adb, or the program never starts. Every process a case starts under
// Wine (the program, cmd.exe, adb.exe, regedit) inherits this fixed layout,
// as under `setarch -R`; the programs' own layout is not what is tested.
[[maybe_unused]] const int fixed_layout =
    personality(static_cast<unsigned long>(personality(0xffffffff)) | ADDR_NO_RANDOMIZE);

// A .reg file's text for the Windows the exe runs on, as Wine reports it.
std::string registry_of(const std::string& windows) {
  return "[HKEY_CURRENT_USER\\Software\\Wine]\r\n\"Version\"=\"" + windows + "\"\r\n\r\n";
}

// A .reg file's text for the fixture's devices, as SetupAPI reads them
// under Wine: a key under Enum\USB for each device node that has a
// ClassGUID, its IDs and service, a problem code where the node has no
// driver, and adb's device interface where its driver works. A composite
// device's interfaces are nodes of their own.
std::string registry_of(const std::vector<UsbDevice>& usb) {
  const std::string enum_usb = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\USB\\";
  const std::string adb_class = "{F72FE0D4-CBCB-407D-8814-9ED673D0DD6B}";
  const auto hex = [](unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return std::string(text);
  };
  // REG_MULTI_SZ as the .reg format writes it: UTF-16LE bytes.
  const auto multi = [](const std::vector<std::string>& strings) {
    std::string bytes = "hex(7):";
    const auto add = [&bytes](unsigned char c) {
      char text[8];
      std::snprintf(text, sizeof text, "%02x,00,", c);
      bytes += text;
    };
    for (const std::string& string : strings) {
      for (const char c : string) add(static_cast<unsigned char>(c));
      add(0);
    }
    add(0);
    bytes.resize(bytes.size() - 1);
    return bytes;
  };
  // A property of a type of its own, as a NUL-ended UTF-16 string.
  const auto utf16_value = [](const std::string& type, const std::string& text) {
    std::string bytes = "hex(" + type + "):";
    for (const char c : text + std::string(1, '\0')) {
      char pair[8];
      std::snprintf(pair, sizeof pair, "%02x,00,", static_cast<unsigned char>(c));
      bytes += pair;
    }
    bytes.resize(bytes.size() - 1);
    return bytes;
  };
  const auto quoted = [](const std::string& text) {
    std::string escaped;
    for (const char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "\"" + escaped + "\"";
  };
  std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (std::size_t i = 0; i < usb.size(); ++i) {
    const UsbDevice& device = usb[i];
    const std::string id = "VID_" + hex(device.vendor, 4) + "&PID_" + hex(device.product, 4);
    const bool composite = device.interfaces.size() > 1;
    // The device's own node is named by its serial, or, for a device that
    // gives none, by a name Windows makes up.
    const std::string device_instance =
        device.serial.empty() ? "5&2A3B4C5&0&" + std::to_string(i + 1) : device.serial;
    if (composite) {
      reg += "[" + enum_usb + id + "\\" + device_instance + "]\r\n";
      reg += "\"ClassGUID\"=\"{36FC9E60-C465-11CF-8056-444553540000}\"\r\n";
      reg += "\"HardwareID\"=" + multi({"USB\\" + id + "&REV_0100", "USB\\" + id}) + "\r\n";
      reg += "\"CompatibleIDs\"=" + multi({"USB\\DevClass_00&SubClass_00&Prot_00", "USB\\COMPOSITE"}) + "\r\n";
      reg += "\"Service\"=\"usbccgp\"\r\n\r\n";
    }
    for (std::size_t j = 0; j < device.interfaces.size(); ++j) {
      const std::vector<unsigned>& kind = device.interfaces[j];
      const std::string node_id = composite ? id + "&MI_" + hex(static_cast<unsigned>(j), 2) : id;
      const std::string instance =
          composite ? "7&" + hex(static_cast<unsigned>(i), 4) + "&0&" + hex(static_cast<unsigned>(j), 4)
                    : device_instance;
      const std::string key = enum_usb + node_id + "\\" + instance;
      const std::string class_id = "USB\\Class_" + hex(kind[0], 2) + "&SubClass_" + hex(kind[1], 2);
      const bool debugging = kind == std::vector<unsigned>{0xff, 0x42, 0x01};
      reg += "[" + key + "]\r\n";
      reg += "\"ClassGUID\"=\"{36FC9E60-C465-11CF-8056-444553540000}\"\r\n";
      reg += "\"HardwareID\"=" + multi({"USB\\" + node_id + "&REV_0100", "USB\\" + node_id}) + "\r\n";
      reg += "\"CompatibleIDs\"=" + multi({class_id + "&Prot_" + hex(kind[2], 2), class_id}) + "\r\n";
      if (composite) {
        // DEVPKEY_Device_Parent: the device's own node.
        reg += "\r\n[" + key + "\\Properties\\{4340A6C5-93FA-4706-972C-7B648008A5A7}\\0008]\r\n";
        reg += "@=" + utf16_value("ffff0012", "USB\\" + id + "\\" + device_instance) + "\r\n\r\n";
        reg += "[" + key + "]\r\n";
      }
      if (debugging && !device.driver) {
        // Code 28: no driver installed.
        reg += "\r\n[" + key + "\\Properties\\{4340A6C5-93FA-4706-972C-7B648008A5A7}\\0003]\r\n";
        reg += "@=hex(ffff0007):1c,00,00,00\r\n\r\n";
        continue;
      }
      reg += "\"Service\"=\"" + std::string(debugging ? "WinUSB" : "usbccgp") + "\"\r\n\r\n";
      if (!debugging) continue;
      std::string link = "##?#USB#" + node_id + "#" + instance + "#" + adb_class;
      const std::string class_key = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\DeviceClasses\\" +
                                    adb_class + "\\" + link;
      std::string instance_path = "USB\\" + node_id + "\\" + instance;
      reg += "[" + class_key + "]\r\n\"DeviceInstance\"=" + quoted(instance_path) + "\r\n\r\n";
      reg += "[" + class_key + "\\#]\r\n\"SymbolicLink\"=" +
             quoted("\\\\?\\USB#" + node_id + "#" + instance + "#" + adb_class) + "\r\n\r\n";
      reg += "[" + class_key + "\\#\\Control]\r\n\"Linked\"=dword:00000001\r\n\r\n";
    }
  }
  return reg;
}

// The .reg file as regedit wants it: UTF-16LE with a byte-order mark.
void write_utf16(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << '\xff' << '\xfe';
  for (const char c : text) out << c << '\0';
}

// The first process of a new server starts Wine's services, some 1.5 s of
// CPU, and the SetupAPI the exe reads a case's devices with needs none of
// them: a case's own prefix runs without them.
const char without_services[] = "WINEDLLOVERRIDES=wineboot.exe=d";

// A prefix of the case's own, so that its devices, and the Windows it names,
// are seen by it alone: the shared prefix's files linked, its registry
// copied, the fixture imported.
std::string prefix_with(const std::string& dir, const Setup& setup) {
  const std::string prefix = dir + "/prefix";
  std::filesystem::create_directories(prefix);
  for (const char* file : {"system.reg", "user.reg", "userdef.reg", ".update-timestamp"}) {
    std::filesystem::copy_file(std::string(WINE_PREFIX) + "/" + file, prefix + "/" + file);
  }
  std::filesystem::copy(std::string(WINE_PREFIX) + "/dosdevices", prefix + "/dosdevices",
                        std::filesystem::copy_options::copy_symlinks | std::filesystem::copy_options::recursive);
  std::filesystem::copy(std::string(WINE_PREFIX) + "/drive_c", prefix + "/drive_c",
                        std::filesystem::copy_options::create_hard_links | std::filesystem::copy_options::copy_symlinks |
                            std::filesystem::copy_options::recursive);
  write_utf16(dir + "/devices.reg",
              registry_of(setup.usb) + (setup.windows.empty() ? "" : registry_of(setup.windows)));
  // A server of the prefix's own, started apart from the case's pipes, as
  // the shared prefix has one: a server the program's Wine started would
  // hold its output open. It goes a few seconds after its last program.
  // Wine's services do not run there (see without_services).
  const std::string env = "WINEPREFIX='" + prefix + "' WINEDEBUG=-all " + without_services + " ";
  const std::string import = env + std::filesystem::path(WINE).parent_path().string() +
                             "/wineserver -p5 </dev/null >/dev/null 2>&1 && " + env + WINE +
                             " 'C:\\windows\\regedit.exe' /S 'Z:" + dir + "/devices.reg' </dev/null >/dev/null 2>&1";
  if (std::system(import.c_str()) != 0) throw std::runtime_error("regedit failed");
  return prefix;
}

// Where Wine's trace of the runs prepared in dir goes, and the exes those
// runs start, one a line, whose calls the trace must show.
std::string trace_file(const std::string& dir) { return dir + "/wine.trace"; }
std::string programs_file(const std::string& dir) { return dir + "/wine.programs"; }

void note_program(const std::string& dir, const std::string& name) {
  const std::vector<std::string> noted = lines_of(read_file(programs_file(dir)));
  for (const std::string& program : noted) {
    if (program == name) return;
  }
  std::ofstream(programs_file(dir), std::ios::app) << name << "\n";
}

}  // namespace

Launch prepare(const std::string& dir, const Setup& setup) {
  // As the user has it: the exe and adb.exe side by side. Wine's own PATH
  // holds no adb, so only the exe's folder can lead cmd.exe to it.
  const std::string name = std::filesystem::path(program_file(setup)).filename().string();
  std::filesystem::copy_file(program_file(setup), dir + "/" + name,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string cwd = lay_out_phone(dir, setup, "adb.exe");
  // Wine starts the launcher beside the exe, which starts the exe with its
  // standard error apart from Wine's trace.
  const std::string launcher = dir + "/launch.exe";
  std::filesystem::copy_file(LAUNCH_EXE, launcher, std::filesystem::copy_options::overwrite_existing);
  const char* home = std::getenv("HOME");
  // Every process's calls that Windows would hold behind another thread's
  // read, in the prefix's RelayInclude; the exes' names too.
  // Kabul's time zone, whatever the machine's: each Wine process looks its
  // zone up among Windows' zones in the registry, in name order, a dozen
  // calls to the server for each zone it reads. Kabul's is the first there;
  // UTC's match is fifty zones in, more than half of an adb.exe's calls.
  // Given as its rule (four and a half hours ahead, no summer time), it
  // needs no zone files. No program here reads the time of day.
  Launch launch{{WINE, launcher, name},
                cwd,
                {std::string("HOME=") + (home ? home : "/tmp"), "WINEPREFIX=" WINE_PREFIX,
                 "WINEDEBUG=-all,+pid,+relay,+loaddll", "PATH=/usr/bin:/bin", "TZ=<+0430>-4:30"}};
  launch.system_trace = trace_file(dir);
  note_program(dir, name);
  // Wine hands its own environment on to the Windows program, but for
  // COMSPEC, which it sets itself: the launcher gives the program that one.
  for (const std::string& entry : setup.env) {
    if (entry.rfind("COMSPEC=", 0) != 0) {
      launch.env.push_back(entry);
      continue;
    }
    launch.argv = {WINE, launcher, "--set", entry, name};
  }
  const std::vector<std::string> port = own_server_port(setup.env);
  launch.env.insert(launch.env.end(), port.begin(), port.end());
  if (!setup.usb.empty() || !setup.windows.empty()) {
    for (std::string& entry : launch.env) {
      if (entry.rfind("WINEPREFIX=", 0) == 0) entry = "WINEPREFIX=" + prefix_with(dir, setup);
    }
    launch.env.emplace_back(without_services);
  }
  return launch;
}

// Only the checker's clean answer on a trace of the programs' own calls is
// clean: a check that did not happen proves nothing.
std::string trace_faults_by(const std::string& checker, const std::string& dir) {
  const std::vector<std::string> programs = lines_of(read_file(programs_file(dir)));
  if (programs.empty()) return "no program was started under Wine's trace in " + dir + ": nothing was checked";
  if (!std::filesystem::exists(trace_file(dir))) return "no trace at " + trace_file(dir) + ": nothing was checked";
  std::vector<std::string> argv = {checker, "--no-crash-dialog"};
  for (const std::string& program : programs) argv.insert(argv.end(), {"--program", program});
  argv.push_back(trace_file(dir));
  Process check = start({argv, dir, {"PATH=/usr/bin:/bin"}});
  if (!wait_for_exit(check, std::chrono::seconds(60))) return "check-trace did not end within a minute";
  const std::string words = check.out + check.err;
  if (WIFSIGNALED(check.wait_status)) {
    return "check-trace was killed by signal " + std::to_string(WTERMSIG(check.wait_status)) + ": " + words;
  }
  const int status = WEXITSTATUS(check.wait_status);
  if (status == 0) return "";
  if (status == 1 && !words.empty()) return words;
  // The harness's child ends so where it cannot run the checker.
  if (status == 127) return "check-trace could not be started: " + checker;
  return "check-trace ended with status " + std::to_string(status) + ", nothing was checked: " + words;
}

std::string trace_faults(const std::string& dir) { return trace_faults_by(CHECK_TRACE, dir); }

const bool exe_under_wine = true;
const char* const reason_adb_silent =
    "adb没有响应：请在任务管理器中结束adb.exe和使用adb的其他程序（如手机助手、安卓模拟器），"
    "或重启电脑，再重新运行程序";
const char* const reason_no_adb = "找不到adb：请把本程序放在adb所在的文件夹中，再重新运行程序";
const char* const reason_adb_crashed =
    "adb运行时崩溃：请重新下载完整的platform-tools，把本程序放进解压出的文件夹，再重新运行程序";
const char* const reason_cannot_start = "电脑无法启动adb命令：请关闭一些程序或重启电脑，再重新运行程序";
const bool names_port_holders = false;
const long long odd_status = 4294967294LL;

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
