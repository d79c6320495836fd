// Which file the command interpreter runs for a command.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "system/command/command.hpp"
#include "system/command/command_rules.hpp"

namespace {

// The file the command interpreter runs for "adb", from what is on disk:
// cmd.exe looks in its current folder first (the exe's own), then in each
// folder of PATH, an entry in quotes as one, with each of PATHEXT's
// extensions in turn; sh in PATH alone, an empty entry the current folder.
TEST(CommandSearch, FindsWhatTheInterpreterRuns) {
  struct SearchCase {
    const char* name;
    sys::CommandSearch<wchar_t> search;
    std::set<std::wstring> files;
    const wchar_t* runs;  // null: none
  };
  const wchar_t* const pathext = L".COM;.EXE;.BAT;.CMD";
  const SearchCase cases[] = {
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
  for (const SearchCase& c : cases) {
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

}  // namespace
