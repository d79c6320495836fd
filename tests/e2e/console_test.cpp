// What a person sees on a terminal, and, on a Windows console, its
// QuickEdit mode around every call.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/expectations.hpp"
#include "e2e/harness.hpp"
#include "e2e/play.hpp"
#include "e2e/scenario.hpp"
#include "e2e/support.hpp"
#include "e2e/target.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// What a person sees: on a terminal every text of the quit path appears as
// characters of the terminal's charset, in order, whatever the program writes
// to a pipe. The terminal is UTF-8 where the locale says so, where it is the
// C locale, and where it names a UTF-8 locale the system lacks; GBK where it
// says GBK, installed or not.
struct TerminalCase {
  const char* name;
  ProgramKind program;
  std::string locale;  // LANG
  // The locales the system has: a folder with these built (LOCPATH), or none
  // but C.UTF-8 and the like, that glibc always has.
  std::vector<std::string> installed;
  bool gbk;  // the terminal's charset; else UTF-8
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, ShowsTheTextsAsCharacters) {
  const TerminalCase& c = GetParam();
  const bool restore = c.program == R;
  // In both programs' confirmation, and free of spaces, which Wine may draw
  // as cursor moves.
  const std::string next_text = c.gbk ? to_gbk("退出程序(注:这是唯一一次询问)") : "退出程序(注:这是唯一一次询问)";
  TempDir dir;
  Launch launch = prepare(dir.path(), e2e::Setup(c.program, phone()));
  launch.env.emplace_back("LANG=" + c.locale);
  launch.env.emplace_back("TERM=xterm");
  if (c.locale != "C.UTF-8") {
    const std::string locales = dir.path() + "/locales";
    std::filesystem::create_directory(locales);
    for (const std::string& locale : c.installed) {
      const std::string charset = locale.substr(locale.find('.') + 1);
      const std::string build = "/usr/bin/localedef -i " + locale.substr(0, locale.find('.')) + " -f " + charset +
                                " " + locales + "/" + locale;
      ASSERT_EQ(std::system(build.c_str()), 0) << build;
    }
    launch.env.emplace_back("LOCPATH=" + locales);
  }
  Process run = start_on_terminal(launch);
  const auto shown = [&c](const std::string& text) { return c.gbk ? to_gbk(text) : text; };

  ASSERT_TRUE(wait_for_output(run, shown(press_enter), 20s)) << how_it_ended(run) << "\n" << run.out;
  ASSERT_TRUE(type_until(run, "\r", next_text)) << run.out;
  ASSERT_TRUE(wait_for_output(run, shown(input_prompt), 20s)) << run.out;
  ASSERT_TRUE(type_until(run, "0\r", "")) << run.out;
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);

  const std::string seen = as_seen(run.out);
  std::size_t at = 0;
  for (std::string line : lines_of(read_file(std::string(GOLDEN_DIR) + "/" +
                                             (restore ? "restore_quit.txt" : "quit.txt")))) {
    replace(line, "{devices}", "", false);
    line = as_seen(shown(line));
    if (line.empty()) continue;
    const std::size_t found = seen.find(line, at);
    ASSERT_NE(found, std::string::npos) << "not shown, or out of order: " << line << "\nshown:\n"
                                        << seen.substr(at);
    at = found + line.size();
  }
  EXPECT_TRUE(holds_windows_rules(dir.path()));
}

std::vector<TerminalCase> terminal_cases() {
  std::vector<TerminalCase> cases = {
      {"optimiser", O, "C.UTF-8", {}, false},
      {"restore", R, "C.UTF-8", {}, false},
  };
#ifndef WINE
  // The locale is the user's on Linux; Wine draws its console as it will.
  const std::vector<TerminalCase> locales = {
      {"optimiser_in_the_c_locale", O, "C", {}, false},
      {"restore_in_the_c_locale", R, "C", {}, false},
      {"optimiser_in_a_utf8_locale_not_installed", O, "zh_CN.UTF-8", {}, false},
      {"optimiser_in_a_gbk_locale", O, "zh_CN.GBK", {"zh_CN.GBK"}, true},
      {"optimiser_in_a_gbk_locale_not_installed", O, "zh_CN.GBK", {}, true},
  };
  cases.insert(cases.end(), locales.begin(), locales.end());
#endif
  return cases;
}

#ifdef WINE
// On a console, QuickEdit is off for every adb call, even where a call turns
// it on again, and the user's mode is back once the program has ended. The
// fake adb.exe notes the mode it finds, also before and after the program.
struct QuickEditCase {
  const char* name;
  std::string phone;
  const char* answer;
};

void PrintTo(const QuickEditCase& c, std::ostream* os) { *os << c.name; }

class QuickEdit : public testing::TestWithParam<QuickEditCase> {};

TEST_P(QuickEdit, IsOffForEveryCallAndBackAfter) {
  const QuickEditCase& c = GetParam();
  TempDir dir;
  Launch launch = prepare(dir.path(), e2e::Setup(O, c.phone));
  // cmd.exe in the program's place notes the console's mode before and
  // after it.
  const std::string program = std::filesystem::path(launch.argv.back()).filename().string();
  launch.argv.pop_back();
  launch.argv.insert(launch.argv.end(),
                     {"cmd", "/d", "/c", "adb.exe --console-mode & " + program + " & adb.exe --console-mode"});
  launch.env.emplace_back("LANG=C.UTF-8");
  launch.env.emplace_back("TERM=xterm");
  Process run = start_on_terminal(launch);
  ASSERT_TRUE(wait_for_output(run, press_enter, 20s)) << how_it_ended(run) << "\n" << run.out;
  ASSERT_TRUE(type_until(run, "\r", "退出程序(注:这是唯一一次询问)")) << run.out;
  ASSERT_TRUE(wait_for_output(run, input_prompt, 20s)) << run.out;
  // The start notice shows that the answer 1 was read; the answer 0 ends the
  // program at once.
  const bool goes_on = std::string(c.answer) == "1";
  ASSERT_TRUE(type_until(run, std::string(c.answer) + "\r", goes_on ? "开始优化" : "")) << run.out;
  ASSERT_TRUE(wait_for_exit(run, 60s)) << run.out;

  const std::vector<std::string> calls = lines_of(read_file(dir.path() + "/adb.log"));
  const std::vector<std::string> modes = lines_of(read_file(dir.path() + "/console.log"));
  ASSERT_EQ(modes.size(), calls.size() + 2) << read_file(dir.path() + "/console.log");
  EXPECT_EQ(modes.front(), "quick_edit on") << "the console's own mode";
  for (std::size_t i = 1; i + 1 < modes.size(); ++i) {
    EXPECT_EQ(modes[i], "quick_edit off") << "call " << i << ": " << calls[i - 1];
  }
  EXPECT_EQ(modes.back(), modes.front()) << "the user's mode after the program";
  EXPECT_TRUE(holds_windows_rules(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, QuickEdit,
    testing::Values(QuickEditCase{"done_with_calls_that_turn_it_on", "sets_quick_edit\n" + phone(),
                                  "1"},
                    QuickEditCase{"quit", phone(), "0"}),
    [](const testing::TestParamInfo<QuickEditCase>& p) { return std::string(p.param.name); });
#endif

INSTANTIATE_TEST_SUITE_P(Locales, Terminal, testing::ValuesIn(terminal_cases()),
                         [](const testing::TestParamInfo<TerminalCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
