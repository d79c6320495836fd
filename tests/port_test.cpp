// The reads behind the program on adb's port, and the settings that name
// the port and the time limit on calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adb/settings.hpp"
#include "system/calls/calls_rules.hpp"
#include "system/command/command.hpp"
#include "system/command/command_rules.hpp"
#include "system/hex.hpp"
#include "system/port/port.hpp"
#include "system/port/port_rules.hpp"
#include "system/usb/usb.hpp"

namespace {

struct SettingCase {
  const char* setting;  // null: not set
  unsigned port;
  unsigned limit;
};

// Whole numbers in range count; anything else means the default.
const SettingCase setting_cases[] = {
    {nullptr, 5037, 30}, {"", 5037, 30},      {"1", 1, 1},           {"3600", 3600, 3600},
    {"3601", 3601, 30},  {"65535", 65535, 30}, {"65536", 5037, 30},  {"0", 5037, 30},
    {"-5", 5037, 30},    {"12ab", 5037, 30},  {" 5", 5037, 30},     {"99999999999999999999", 5037, 30},
};

TEST(Settings, PortAndLimitTakeWholeNumbersInRange) {
  for (const SettingCase& c : setting_cases) {
    const std::string shown = c.setting == nullptr ? "(unset)" : c.setting;
    EXPECT_EQ(adb::port_from(c.setting), c.port) << shown;
    EXPECT_EQ(adb::limit_from(c.setting), c.limit) << shown;
  }
}

const std::string tcp_header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

std::string tcp_row(const std::string& local, const char* state, const char* inode) {
  return "   0: " + local + " 00000000:0000 " + state +
         " 00000000:00000000 00:00000000 00000000     0        0 " + inode +
         " 1 0000000000000000 100 0 0 10 0\n";
}

struct ProcCase {
  const char* name;
  std::string table;
  unsigned port;
  unsigned long inode;
};

TEST(ProcNetTcp, FindsTheListenerOnThePort) {
  const ProcCase cases[] = {
      {"listener", tcp_header + tcp_row("0100007F:13AD", "0A", "277983"), 5037, 277983},
      {"on_any_address", tcp_header + tcp_row("00000000:13AD", "0A", "4242"), 5037, 4242},
      {"other_port", tcp_header + tcp_row("0100007F:13AE", "0A", "277983"), 5037, 0},
      {"connection_not_listener", tcp_header + tcp_row("0100007F:13AD", "01", "277983"), 5037, 0},
      {"after_others",
       tcp_header + tcp_row("0100007F:0050", "0A", "11") + tcp_row("0100007F:13AD", "06", "0") +
           tcp_row("0100007F:B26E", "0A", "12"),
       45678, 12},
      {"ipv6", tcp_header + tcp_row("00000000000000000000000001000000:13AD", "0A", "99"), 5037, 99},
      {"none", tcp_header, 5037, 0},
      {"empty", "", 5037, 0},
      {"short_row", tcp_header + "   0: 0100007F:13AD 00000000:0000 0A\n", 5037, 0},
      {"port_field_too_long", tcp_header + tcp_row("0100007F:013AD", "0A", "277983"), 5037, 0},
      {"state_field_too_long", tcp_header + tcp_row("0100007F:13AD", "00A", "277983"), 5037, 0},
  };
  for (const ProcCase& c : cases) {
    std::string bytes = c.table;
    std::FILE* in = bytes.empty() ? std::fopen("/dev/null", "r")
                                  : fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(sys::listening_inode(in, c.port), c.inode) << c.name;
    std::fclose(in);
  }
}

// A table as GetExtendedTcpTable lays it out: little-endian fields, the
// port in network order.
struct Row {
  unsigned port;
  unsigned long state;
  unsigned long pid;
};

std::vector<unsigned char> table_of(const std::vector<Row>& rows, const sys::TcpLayout& layout) {
  std::vector<unsigned char> table(sys::tcp_rows_at + rows.size() * layout.row_size, 0xEE);
  const auto put32 = [&](std::size_t at, unsigned long value) {
    for (std::size_t i = 0; i < 4; ++i) table[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put32(0, rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t row = sys::tcp_rows_at + i * layout.row_size;
    put32(row + layout.port_at, 0);
    table[row + layout.port_at] = static_cast<unsigned char>(rows[i].port >> 8);
    table[row + layout.port_at + 1] = static_cast<unsigned char>(rows[i].port);
    put32(row + layout.state_at, rows[i].state);
    put32(row + layout.pid_at, rows[i].pid);
  }
  return table;
}

TEST(TcpTable, FindsTheListenersProcess) {
  const unsigned long listen = sys::tcp_state_listen;
  for (const sys::TcpLayout& layout : {sys::tcp4_layout, sys::tcp6_layout}) {
    const std::vector<unsigned char> found =
        table_of({{80, listen, 4}, {5037, 5, 77}, {5037, listen, 1234}}, layout);
    EXPECT_EQ(sys::listening_pid(found.data(), found.size(), layout, 5037), 1234U);
    const std::vector<unsigned char> other_port = table_of({{5038, listen, 1234}}, layout);
    EXPECT_EQ(sys::listening_pid(other_port.data(), other_port.size(), layout, 5037), 0U);
    const std::vector<unsigned char> none = table_of({}, layout);
    EXPECT_EQ(sys::listening_pid(none.data(), none.size(), layout, 5037), 0U);
    // A count past the rows there are is not read beyond the table.
    std::vector<unsigned char> short_table = table_of({{5038, listen, 1}}, layout);
    short_table[0] = 200;
    EXPECT_EQ(sys::listening_pid(short_table.data(), short_table.size(), layout, 5037), 0U);
    EXPECT_EQ(sys::listening_pid(short_table.data(), 2, layout, 5037), 0U);
  }
}

}  // namespace

namespace {

struct BindCase {
  const char* name;
  int error;  // what the probe's bind gave; 0: bound
  bool reserved;
};

// Only Winsock's access error says that Windows keeps the port; a port in
// use, or one the probe could not try, is adb's server failing otherwise.
TEST(PortProbe, OnlyAnAccessErrorIsAReservedPort) {
  const BindCase cases[] = {
      {"bound", 0, false},
      {"access_denied", 10013, true},
      {"in_use", 10048, false},
      {"address_not_available", 10049, false},
      {"not_tried", -1, false},
  };
  for (const BindCase& c : cases) EXPECT_EQ(sys::reserved_by_system(c.error), c.reserved) << c.name;
}

// Off Windows no port is the system's own.
TEST(PortProbe, NoPortIsReservedOffWindows) {
  EXPECT_FALSE(sys::port_reserved(5037));
  EXPECT_FALSE(sys::port_reserved(1));
}

// Windows 7's console handles are pseudo-handles (3, 7, 11, ...) of a
// character file: none may go into a call's handle list. A pipe's or a
// file's handle, and Windows 8's real console handles, may.
TEST(HandleList, LeavesOutConsolePseudoHandles) {
  struct Case {
    unsigned long long value;
    bool character_file;
    bool pseudo;
  };
  const Case cases[] = {
      {3, true, true},       {7, true, true},    {11, true, true},   {0x1003, true, true},
      {0x50, true, false},   {0x54, true, false}, {0x1f4, false, false}, {3, false, false},
      {0x1, true, false},    {0x2, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::is_console_pseudo_handle(c.value, c.character_file), c.pseudo)
        << c.value << " " << c.character_file;
  }
}

// How a call that met its limit ended, on both platforms: the race of a
// process that exits just as its limit comes is settled by the process.
TEST(CallEnd, TheProcessSaysWhetherItEndedFirst) {
  struct Case {
    const char* name;
    bool limit_came;
    bool exited_first;
    bool output_cut;
    bool past;
  };
  const Case cases[] = {
      {"within_the_limit", false, true, false, false},
      {"killed_by_a_signal_within_it", false, false, false, false},
      {"still_running_at_the_limit", true, false, false, true},
      {"exited_as_the_limit_came", true, true, false, false},
      // Its output still held open by a process it left: cut, however it
      // exited.
      {"exited_but_output_held", true, true, true, true},
      {"cut_while_running", true, false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::past_its_limit(c.limit_came, c.exited_first, c.output_cut), c.past) << c.name;
  }
}

// A query's limit on Windows, from what its threads know without touching
// the output's handle: the watcher ends the call first, then cancels the
// reader's I/O until it stops. Whether the run goes on is the call's own
// status only where the output came whole.
TEST(CallEnd, OutputIsCutOnlyWhereAProcessStillHeldIt) {
  struct Case {
    const char* name;
    bool interpreter_ended;
    sys::OutputAtLimit known;
    bool past;
  };
  // What the threads know: read to the end, a process of the job running,
  // a read cancelled.
  const Case cases[] = {
      {"ended_and_read_to_the_end", true, {true, false, false}, false},
      // Every writer had gone: what is left in the pipe is read as it is.
      {"ended_with_output_still_unread", true, {false, false, false}, false},
      {"ended_but_a_process_outside_the_job_holds_the_pipe", true, {false, false, true}, true},
      {"ended_but_a_process_of_the_job_still_runs", true, {false, true, false}, true},
      {"not_ended_at_the_limit", false, {true, false, false}, true},
      {"not_ended_and_still_read", false, {false, true, true}, true},
      // The cancel met the reader writing passed-on output to a console
      // that a selection held: the write goes again, and no read failed.
      {"a_cancelled_console_write", true, {false, false, false}, false},
      // A process still running that no longer holds the pipe once the
      // reader had its whole output.
      {"read_to_the_end_while_the_job_still_runs", true, {true, true, false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::past_its_limit(true, c.interpreter_ended, sys::output_cut(c.known)), c.past)
        << c.name;
  }
}

// The system tables' hexadecimal fields, read to their width and no
// further: a value can never outgrow what the field holds.
TEST(HexField, ReadsExactlyItsWidth) {
  struct Case {
    const char* text;
    std::size_t width;
    int value;
  };
  const Case cases[] = {
      {"2717", 4, 0x2717}, {"ff48&REV", 4, 0xff48}, {"FF", 2, 0xff},  {"0A", 2, 0x0a},
      {"13AD", 4, 0x13ad}, {"2717ffffffff", 4, 0x2717}, {"27", 4, -1}, {"27g7", 4, -1},
      {"", 2, -1},         {"-1", 2, -1},         {"ffff", 0, -1},    {"fffff", 5, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::hex_field(c.text, c.width), c.value) << c.text << " " << c.width;
    std::wstring wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(sys::hex_field(wide.c_str(), c.width), c.value) << c.text << " as UTF-16";
  }
}

// The file the command interpreter runs for "adb", from what is on disk:
// cmd.exe looks in its current folder first (the exe's own), then in each
// folder of PATH, an entry in quotes as one, with each of PATHEXT's
// extensions in turn; sh in PATH alone, an empty entry the current folder.
TEST(CommandSearch, FindsWhatTheInterpreterRuns) {
  struct Case {
    const char* name;
    sys::CommandSearch<wchar_t> search;
    std::set<std::wstring> files;
    const wchar_t* runs;  // null: none
  };
  const wchar_t* const pathext = L".COM;.EXE;.BAT;.CMD";
  const Case cases[] = {
      {"own_folder_before_path",
       {L"C:\\tools", L"C:\\Windows\\System32;C:\\other", L';', L'\\', pathext},
       {L"C:\\tools\\adb.exe", L"C:\\Windows\\System32\\adb.exe", L"C:\\other\\adb.exe"},
       L"C:\\tools\\adb.EXE"},
      {"path_in_its_order_without_the_own_folder",
       {nullptr, L"C:\\Windows\\System32;C:\\other", L';', L'\\', pathext},
       {L"C:\\Windows\\System32\\adb.exe", L"C:\\other\\adb.exe"},
       L"C:\\Windows\\System32\\adb.EXE"},
      {"later_folder_of_path",
       {L"C:\\tools", L"C:\\a;;C:\\b\\;C:\\c", L';', L'\\', pathext},
       {L"C:\\b\\adb.exe", L"C:\\c\\adb.exe"},
       L"C:\\b\\adb.EXE"},
      {"extensions_in_pathext_order",
       {L"C:\\tools", nullptr, L';', L'\\', L".BAT;.EXE"},
       {L"C:\\tools\\adb.exe", L"C:\\tools\\adb.BAT"},
       L"C:\\tools\\adb.BAT"},
      {"a_folder_before_an_extension",
       {L"C:\\tools", L"C:\\other", L';', L'\\', pathext},
       {L"C:\\tools\\adb.cmd_not", L"C:\\tools\\adb.CMD", L"C:\\other\\adb.COM"},
       L"C:\\tools\\adb.CMD"},
      {"quoted_entry_with_a_separator",
       {nullptr, L"\"C:\\a;b\";C:\\c", L';', L'\\', pathext},
       {L"C:\\a;b\\adb.EXE", L"C:\\c\\adb.EXE"},
       L"C:\\a;b\\adb.EXE"},
      {"nowhere", {L"C:\\tools", L"C:\\other", L';', L'\\', pathext}, {L"C:\\tools\\adb"}, nullptr},
      {"sh_path_alone", {nullptr, L"/usr/bin:/opt/adb/", L':', L'/', nullptr},
       {L"/opt/adb/adb", L"/usr/bin/adb.exe"}, L"/opt/adb/adb"},
      {"sh_empty_entry_is_here", {nullptr, L"/usr/bin::/opt", L':', L'/', nullptr},
       {L"./adb", L"/opt/adb"}, L"./adb"},
  };
  for (const Case& c : cases) {
    // Windows' file names are found whatever their case.
    const auto lower = [](std::wstring text) {
      for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
      return text;
    };
    const auto exists = [&c, &lower](const wchar_t* candidate) {
      return std::any_of(c.files.begin(), c.files.end(), [&](const std::wstring& file) {
        return c.search.slash == L'\\' ? lower(file) == lower(candidate) : file == candidate;
      });
    };
    wchar_t found[256];
    const bool any = sys::find_command(c.search, L"adb", exists, found, 256);
    EXPECT_EQ(any, c.runs != nullptr) << c.name;
    if (any && c.runs != nullptr) {
      EXPECT_EQ(std::wstring(found), std::wstring(c.runs)) << c.name;
    }
  }
  // The same walk on bytes, as Linux runs it, and a result too long for
  // its room found nowhere.
  const std::set<std::string> files = {"/b/adb"};
  const auto exists = [&files](const char* candidate) { return files.count(candidate) != 0; };
  char found[16];
  ASSERT_TRUE(sys::find_command<char>({nullptr, "/a:/b", ':', '/', nullptr}, "adb", exists, found, 16));
  EXPECT_STREQ(found, "/b/adb");
  EXPECT_FALSE(sys::find_command<char>({nullptr, "/a:/b", ':', '/', nullptr}, "adb", exists, found, 6));
}

// Whether the program on adb's port is the adb the programs run: the same
// file, found as the shell finds the command, by whatever path.
TEST(OwnAdb, IsTheFileTheShellRuns) {
  const std::string folder = testing::TempDir() + "own_adb_test";
  std::filesystem::create_directories(folder + "/other");
  std::ofstream(folder + "/adb") << "#!/bin/sh\n";
  std::filesystem::permissions(folder + "/adb", std::filesystem::perms::owner_all);
  std::filesystem::copy_file(folder + "/adb", folder + "/other/adb",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::create_symlink(folder + "/adb", folder + "/link");
  const std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (folder + ":" + folder + "/other").c_str(), 1);
  EXPECT_TRUE(sys::is_command((folder + "/adb").c_str(), {"adb"}));
  EXPECT_TRUE(sys::is_command((folder + "/link").c_str(), {"adb"}));
  EXPECT_TRUE(sys::is_command((folder + "/./adb").c_str(), {"adb"}));
  EXPECT_FALSE(sys::is_command((folder + "/other/adb").c_str(), {"adb"}));
  EXPECT_FALSE(sys::is_command((folder + "/missing").c_str(), {"adb"}));
  // A server whose file an update replaced: its old path, so marked, is
  // still where the shell finds adb.
  EXPECT_TRUE(sys::is_command((folder + "/adb (deleted)").c_str(), {"adb"}));
  EXPECT_FALSE(sys::is_command((folder + "/other/adb (deleted)").c_str(), {"adb"}));
  EXPECT_FALSE(sys::is_command((folder + "/ad (deleted)").c_str(), {"adb"}));
  setenv("PATH", saved.c_str(), 1);
  std::filesystem::remove_all(folder);
}

// Linux's USB tree: devices and their interfaces side by side, each
// interface told with its device's IDs and serial, however deep the hub.
TEST(UsbTree, TellsEachInterfaceWithItsDevice) {
  const std::string tree = testing::TempDir() + "usb_tree_test";
  std::filesystem::remove_all(tree);
  const auto write = [&tree](const std::string& entry, const std::string& file, const std::string& text) {
    std::filesystem::create_directories(tree + "/" + entry);
    std::ofstream(tree + "/" + entry + "/" + file) << text << "\n";
  };
  const auto device = [&write](const std::string& name, const std::string& vendor, const std::string& product) {
    write(name, "idVendor", vendor);
    write(name, "idProduct", product);
  };
  const auto interface_of = [&write](const std::string& name, const std::string& c, const std::string& sc,
                                     const std::string& p) {
    write(name, "bInterfaceClass", c);
    write(name, "bInterfaceSubClass", sc);
    write(name, "bInterfaceProtocol", p);
  };
  device("usb1", "1d6b", "0002");
  interface_of("1-0:1.0", "09", "00", "00");
  device("1-1", "2717", "ff48");
  write("1-1", "serial", "8a7c1d2e");
  interface_of("1-1:1.0", "ff", "ff", "00");
  interface_of("1-1:1.1", "FF", "42", "01");
  device("1-1.4", "046d", "c31c");
  interface_of("1-1.4:1.0", "03", "01", "01");
  // A device whose files cannot be read, one whose vendor has more digits
  // than a vendor can, one whose serial is longer than any, and an
  // interface of no device.
  write("1-2", "idVendor", "2717");
  interface_of("1-2:1.0", "ff", "42", "01");
  device("1-3", "127170000", "ff48");
  interface_of("1-3:1.0", "ff", "42", "01");
  device("1-5", "18d1", "4ee7");
  write("1-5", "serial", std::string(600, 'x'));
  interface_of("1-5:1.0", "ff", "42", "01");
  interface_of("1-9:1.0", "ff", "42", "03");

  std::vector<std::string> seen;
  const sys::UsbVisitor visitor{[](void* context, const sys::UsbInterface& interface_seen) {
                                  char text[64];
                                  std::snprintf(text, sizeof text, "%04x:%04x %02x/%02x/%02x %s",
                                                interface_seen.vendor, interface_seen.product,
                                                interface_seen.class_code, interface_seen.subclass,
                                                interface_seen.protocol, interface_seen.serial);
                                  static_cast<std::vector<std::string>*>(context)->push_back(text);
                                  EXPECT_TRUE(interface_seen.driver_works) << "Linux has no driver to miss";
                                },
                                &seen};
  ASSERT_TRUE(sys::read_usb_tree(tree.c_str(), visitor));
  std::sort(seen.begin(), seen.end());
  // A root hub's interface ("1-0:1.0") names no folder of its device
  // ("usb1"), and is not told: a hub is no phone.
  const std::vector<std::string> expected = {
      "046d:c31c 03/01/01 ",
      "18d1:4ee7 ff/42/01 ",
      "2717:ff48 ff/42/01 8a7c1d2e",
      "2717:ff48 ff/ff/00 8a7c1d2e",
  };
  EXPECT_EQ(seen, expected);
  std::filesystem::remove_all(tree);
  EXPECT_FALSE(sys::read_usb_tree(tree.c_str(), visitor)) << "a tree that is not there cannot be read";
}

}  // namespace
