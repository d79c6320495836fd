// Whole runs of the real program, driven through pipes and compared byte for
// byte with the transcripts in tests/golden. The transcripts are UTF-8 so
// they can be read and reviewed; the GBK the program must write is made from
// them here, never copied from the program's own tables.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "e2e/target.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::string to_gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK in iconv");
  std::string in = utf8;
  std::string out(in.size() * 2 + 16, '\0');
  char* in_p = in.data();
  char* out_p = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const std::size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible to GBK");
  out.resize(out.size() - out_left);
  return out;
}

std::string golden(const std::string& name) {
  std::ifstream file(std::string(GOLDEN_DIR) + "/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("missing transcript " + name);
  const std::string utf8{std::istreambuf_iterator<char>(file), {}};
  return console_text(to_gbk(utf8));
}

const char press_enter[] = "如有内容，请按回车继续";
const char input_prompt[] = "请输入:";

// Each call adb should see, in the order of the program's command list.
const std::vector<std::string> all_calls = {
    "devices",
    "shell pm disable-user com.miui.systemAdSolution",
    "shell pm disable-user com.xiaomi.ab",
    "shell pm disable-user com.miui.bugreport",
    "shell pm disable-user com.miui.analytics",
    "shell rm -f -r /sdcard/Android/data/com.miui.systemAdSolution/files",
};
const std::vector<std::string> device_check_only(all_calls.begin(), all_calls.begin() + 1);

struct Step {
  const char* shown;  // the text the program must have shown first
  const char* typed;  // what the user then types; null closes the input
};

struct Scenario {
  const char* name;
  FakeAdb adb;
  std::vector<Step> steps;
  const char* transcript;
  int exit_status;
  bool closing_wait;  // runs the optimisation and waits 30 s before exiting
};

const Scenario scenarios[] = {
    {"optimises_on_1", FakeAdb::succeeds,
     {{press_enter, "\n"}, {input_prompt, "1\n"}}, "optimised.txt", 0, true},
    {"quits_on_0", FakeAdb::succeeds,
     {{press_enter, "\n"}, {input_prompt, "0\n"}}, "quit.txt", 0, false},
    {"quits_on_2", FakeAdb::succeeds,
     {{press_enter, "\n"}, {input_prompt, "2\n"}}, "quit.txt", 0, false},
    {"quits_on_hex_1", FakeAdb::succeeds,
     {{press_enter, "\n"}, {input_prompt, "0x1\n"}}, "quit.txt", 0, false},
    {"quits_on_number_past_32_bits", FakeAdb::succeeds,
     {{press_enter, "\n"}, {input_prompt, "4294967297\n"}}, "quit.txt", 0, false},
    {"quits_on_letters", FakeAdb::succeeds,
     {{press_enter, "\n"}, {input_prompt, "yes\n"}}, "quit.txt", 0, false},
    {"quits_when_input_ends_at_pause", FakeAdb::succeeds,
     {{press_enter, nullptr}}, "quit.txt", 0, false},
    {"quits_when_input_ends_at_prompt", FakeAdb::succeeds,
     {{press_enter, "\n"}, {input_prompt, nullptr}}, "quit.txt", 0, false},
    // The pause takes one character: "x" goes, "1" is the answer at once.
    {"pause_leaves_rest_of_line_for_answer", FakeAdb::succeeds,
     {{press_enter, "x1\n"}}, "optimised.txt", 0, true},
    // The pause takes "1", the line end is skipped, and the prompt still
    // waits: the answer given there is what counts.
    {"pause_takes_only_first_character", FakeAdb::succeeds,
     {{press_enter, "1\n"}, {input_prompt, "0\n"}}, "quit.txt", 0, false},
    {"reports_failure_when_adb_fails", FakeAdb::fails,
     {{press_enter, "\n"}, {input_prompt, "1\n"}}, "failed.txt", 1, true},
    {"reports_failure_when_one_command_fails", FakeAdb::fails_on_one,
     {{press_enter, "\n"}, {input_prompt, "1\n"}}, "failed.txt", 1, true},
    {"reports_failure_when_adb_is_missing", FakeAdb::missing,
     {{press_enter, "\n"}, {input_prompt, "1\n"}}, "no_adb.txt", 1, true},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class TempDir {
 public:
  TempDir() {
    std::string pattern = std::filesystem::temp_directory_path() / "miui-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::size_t lines_naming_adb(const std::string& text) {
  std::istringstream lines(text);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("adb") != std::string::npos) ++count;
  }
  return count;
}

class Dialogue : public testing::TestWithParam<Scenario> {};

TEST_P(Dialogue, RunsAsTheTranscriptShows) {
  const Scenario& s = GetParam();
  TempDir dir;
  Process run = start(prepare(dir.path(), s.adb));

  Clock::time_point last_typed = Clock::now();
  for (const Step& step : s.steps) {
    // A prompt that is not on the console yet means the program is waiting
    // behind text it never flushed.
    ASSERT_TRUE(wait_for_output(run, to_gbk(step.shown), 20s))
        << "never showed " << step.shown << "; output so far:\n" << run.out;
    if (step.typed == nullptr) {
      close_input(run);
    } else {
      send(run, console_text(step.typed));
    }
    last_typed = Clock::now();
  }

  ASSERT_TRUE(wait_for_exit(run, 90s)) << "still running; output:\n" << run.out;
  const std::string expected = golden(s.transcript);
  EXPECT_EQ(run.out, expected);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), s.exit_status);

  if (s.adb == FakeAdb::missing) {
    // Nothing answered, yet the device check and all five commands were tried.
    EXPECT_EQ(lines_naming_adb(run.err), 6u) << run.err;
  } else {
    EXPECT_EQ(adb_calls(dir.path()), s.closing_wait ? all_calls : device_check_only);
    EXPECT_EQ(run.err, "");
  }

  const auto after_last_text = run.exited_at - arrival_of(run, expected.size());
  const auto after_last_input = run.exited_at - last_typed;
  if (s.closing_wait) {
    // The closing notice is on the console for the whole wait; the margin
    // below 30 s is for a loaded machine reading it late.
    EXPECT_GE(after_last_text, 29s);
    EXPECT_LE(after_last_text, 35s);
  } else {
    EXPECT_LE(after_last_input, 5s);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, Dialogue, testing::ValuesIn(scenarios),
                         [](const testing::TestParamInfo<Scenario>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace e2e
