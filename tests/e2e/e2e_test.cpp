// Whole runs of the real program, driven through pipes against a model of a
// phone and compared byte for byte with the transcripts in tests/golden.
// The transcripts are UTF-8 so they can be read and reviewed; the GBK the
// program must write is made from them here, never copied from the
// program's own tables. What the phone prints is spliced into a transcript
// where it says {devices} and {phone}.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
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

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void replace(std::string& text, const std::string& mark, const std::string& with,
             bool required = true) {
  const std::size_t at = text.find(mark);
  if (at == std::string::npos) {
    if (required) throw std::runtime_error("transcript lacks " + mark);
    return;
  }
  text.replace(at, mark.size(), with);
}

// The phone's output goes in as the phone sent it: its line ends are its
// own on every platform.
std::string expected_output(const std::string& name, const std::string& devices,
                            const std::string& phone) {
  const std::string utf8 = read_file(std::string(GOLDEN_DIR) + "/" + name);
  if (utf8.empty()) throw std::runtime_error("missing transcript " + name);
  std::string text = console_text(to_gbk(utf8));
  replace(text, "{devices}", devices);
  replace(text, "{phone}", phone, false);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The model writes its state in an order of its own.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

const char* const watched[] = {"com.miui.systemAdSolution", "com.xiaomi.ab",
                               "com.miui.bugreport", "com.miui.analytics"};
const char ad_folder[] = "/sdcard/Android/data/com.miui.systemAdSolution/files";

// A phone with a few packages of its own besides the watched ones, all
// enabled and the ad folder there, or as the optimiser leaves it; each of the
// extra lines changes it.
std::string phone(const std::string& extra = "", const std::string& not_installed = "",
                  bool optimised = false) {
  std::string state = optimised ? "device\n" : "device\nfolder\n";
  state += "package android enabled\npackage com.android.phone enabled\n";
  for (const char* name : watched) {
    if (name != not_installed) {
      state += std::string("package ") + name + (optimised ? " disabled\n" : " enabled\n");
    }
  }
  return state + extra;
}

std::string optimised_phone(const std::string& extra = "", const std::string& not_installed = "") {
  return phone(extra, not_installed, true);
}

std::string without_device(const std::string& state) {
  return state.substr(std::string("device\n").size());
}

// What pm prints for each package whose state it sets.
std::string new_states(const std::string& state, const std::vector<std::string>& names,
                       const std::string& line_end = "\n") {
  std::string out;
  for (const std::string& name : names) out += "Package " + name + " new state: " + state + line_end;
  return out;
}

const std::vector<std::string> all_four(std::begin(watched), std::end(watched));

std::vector<std::string> all_but(const std::string& left_out) {
  std::vector<std::string> names;
  for (const std::string& name : all_four) {
    if (name != left_out) names.push_back(name);
  }
  return names;
}

// What pm prints on standard error when it throws.
std::string pm_error(const std::string& verb, const std::string& text) {
  return "Exception occurred while executing '" + verb + "':\njava.lang." + text + "\n";
}

// Each call adb should see, in the order of the program's command lists.
const std::vector<std::string> optimiser_calls = {
    "devices",
    "shell pm disable-user com.miui.systemAdSolution",
    "shell pm disable-user com.xiaomi.ab",
    "shell pm disable-user com.miui.bugreport",
    "shell pm disable-user com.miui.analytics",
    std::string("shell rm -f -r ") + ad_folder,
    "shell pm list packages -e",
};

const std::vector<std::string> restore_calls = {
    "devices",
    "shell pm enable com.miui.systemAdSolution",
    "shell pm enable com.xiaomi.ab",
    "shell pm enable com.miui.bugreport",
    "shell pm enable com.miui.analytics",
    "shell pm list packages -d",
};

const std::vector<std::string>& calls_of(Program program) {
  return program == Program::restore ? restore_calls : optimiser_calls;
}

const std::string no_device_error = "adb: no devices/emulators found\n";

struct Step {
  const char* shown;  // the text the program must have shown first
  const char* typed;  // what the user then types; null closes the input
};

const char press_enter[] = "如有内容，请按回车继续";
const char input_prompt[] = "请输入:";
const std::vector<Step> answer_1 = {{press_enter, "\n"}, {input_prompt, "1\n"}};
const std::vector<Step> answer_0 = {{press_enter, "\n"}, {input_prompt, "0\n"}};

struct Scenario {
  const char* name;
  Setup setup;
  std::vector<Step> steps;
  const char* transcript;
  std::string phone_output;  // what the commands print, between the boxes
  std::string errors;        // the whole standard error, when adb is there
  int exit_status;
  bool closing_wait;  // runs the optimisation and waits 30 s before exiting
  // The watched packages still enabled afterwards, and whether the ad folder
  // is still there.
  std::vector<std::string> still_enabled;
  bool folder_left;
};

const std::string done_output = new_states("disabled-user", all_four);

constexpr Program O = Program::optimiser;
constexpr Program R = Program::restore;

std::vector<Scenario> scenarios() {
  return {
    {"optimises_on_1", {O, phone()}, answer_1, "optimised.txt", done_output, "", 0, true, {}, false},
    {"quits_on_0", {O, phone()}, answer_0, "quit.txt", "", "", 0, false, all_four, true},
    {"quits_on_2", {O, phone()}, {{press_enter, "\n"}, {input_prompt, "2\n"}}, "quit.txt", "", "", 0,
     false, all_four, true},
    {"quits_on_hex_1", {O, phone()}, {{press_enter, "\n"}, {input_prompt, "0x1\n"}}, "quit.txt", "",
     "", 0, false, all_four, true},
    {"quits_on_number_past_32_bits", {O, phone()},
     {{press_enter, "\n"}, {input_prompt, "4294967297\n"}}, "quit.txt", "", "", 0, false, all_four,
     true},
    {"quits_on_letters", {O, phone()}, {{press_enter, "\n"}, {input_prompt, "yes\n"}}, "quit.txt", "",
     "", 0, false, all_four, true},
    {"quits_when_input_ends_at_pause", {O, phone()}, {{press_enter, nullptr}}, "quit.txt", "", "", 0,
     false, all_four, true},
    {"quits_when_input_ends_at_prompt", {O, phone()}, {{press_enter, "\n"}, {input_prompt, nullptr}},
     "quit.txt", "", "", 0, false, all_four, true},
    // The pause takes one character: "x" goes, "1" is the answer at once.
    {"pause_leaves_rest_of_line_for_answer", {O, phone()}, {{press_enter, "x1\n"}}, "optimised.txt",
     done_output, "", 0, true, {}, false},
    // The pause takes "1", the line end is skipped, and the prompt still
    // waits: the answer given there is what counts.
    {"pause_takes_only_first_character", {O, phone()}, {{press_enter, "1\n"}, {input_prompt, "0\n"}},
     "quit.txt", "", "", 0, false, all_four, true},
    // Nothing of it runs either way: a package the ROM lacks is no failure.
    {"done_when_one_is_not_installed", {O, phone("", "com.xiaomi.ab")}, answer_1, "optimised.txt",
     new_states("disabled-user", all_but("com.xiaomi.ab")),
     pm_error("disable-user", "IllegalArgumentException: Unknown package: com.xiaomi.ab"), 0, true, {}, false},
    {"fails_when_one_is_refused", {O, phone("refuse com.miui.bugreport\n")}, answer_1, "failed.txt",
     new_states("disabled-user", all_but("com.miui.bugreport")),
     pm_error("disable-user", "SecurityException: Shell cannot change component state for "
               "com.miui.bugreport to 3"),
     1, true, {"com.miui.bugreport"}, false},
    // pm's word is not the phone's state.
    {"fails_when_one_is_claimed_but_unchanged", {O, phone("ignore com.miui.analytics\n")}, answer_1,
     "failed.txt", done_output, "", 1, true, {"com.miui.analytics"}, false},
    // A legacy shell exits 0 whatever happened and sends errors down stdout.
    {"fails_on_legacy_shell_when_one_is_refused", {O, phone("legacy\nrefuse com.xiaomi.ab\n")},
     answer_1, "failed.txt",
     new_states("disabled-user", {"com.miui.systemAdSolution"}, "\r\n") +
         "Exception occurred while executing 'disable-user':\r\n"
         "java.lang.SecurityException: Shell cannot change component state for com.xiaomi.ab "
         "to 3\r\n" +
         new_states("disabled-user", {"com.miui.bugreport", "com.miui.analytics"}, "\r\n"),
     "", 1, true, {"com.xiaomi.ab"}, false},
    {"done_on_legacy_shell", {O, phone("legacy\n")}, answer_1, "optimised.txt",
     new_states("disabled-user", all_four, "\r\n"), "", 0, true, {}, false},
    {"fails_when_the_folder_cannot_be_removed", {O, phone("deny_rm\n")}, answer_1, "failed.txt",
     done_output, std::string("rm: ") + ad_folder + ": Permission denied\n", 1, true, {}, true},
    {"fails_without_a_device", {O, without_device(phone())}, answer_1,
     "failed.txt", "",
     no_device_error + no_device_error + no_device_error + no_device_error + no_device_error, 1,
     true, all_four, true},
    {"fails_without_adb", {O, ""}, answer_1, "failed.txt", "", "", 1, true, {}, false},
    {"finds_adb_beside_it_from_another_folder", {O, phone(), true}, answer_1, "optimised.txt",
     done_output, "", 0, true, {}, false},

    // The restore program: the same stages with its own texts and commands.
    {"restores_on_1", {R, optimised_phone()}, answer_1, "restore_done.txt",
     new_states("enabled", all_four), "", 0, true, all_four, false},
    {"restore_quits_on_0", {R, optimised_phone()}, answer_0, "restore_quit.txt", "", "", 0, false,
     {}, false},
    {"restore_quits_when_input_ends_at_prompt", {R, optimised_phone()},
     {{press_enter, "\n"}, {input_prompt, nullptr}}, "restore_quit.txt", "", "", 0, false, {},
     false},
    {"restore_done_when_one_is_not_installed", {R, optimised_phone("", "com.miui.analytics")},
     answer_1, "restore_done.txt", new_states("enabled", all_but("com.miui.analytics")),
     pm_error("enable", "IllegalArgumentException: Unknown package: com.miui.analytics"), 0, true,
     all_but("com.miui.analytics"), false},
    {"restore_fails_when_one_is_refused", {R, optimised_phone("refuse com.miui.systemAdSolution\n")},
     answer_1, "restore_failed.txt", new_states("enabled", all_but("com.miui.systemAdSolution")),
     pm_error("enable", "SecurityException: Shell cannot change component state for "
                        "com.miui.systemAdSolution to 1"),
     1, true, all_but("com.miui.systemAdSolution"), false},
    {"restore_fails_on_legacy_shell_when_one_is_refused",
     {R, optimised_phone("legacy\nrefuse com.miui.bugreport\n")}, answer_1, "restore_failed.txt",
     new_states("enabled", {"com.miui.systemAdSolution", "com.xiaomi.ab"}, "\r\n") +
         "Exception occurred while executing 'enable':\r\n"
         "java.lang.SecurityException: Shell cannot change component state for "
         "com.miui.bugreport to 1\r\n" +
         new_states("enabled", {"com.miui.analytics"}, "\r\n"),
     "", 1, true, all_but("com.miui.bugreport"), false},
    {"restore_fails_without_a_device", {R, without_device(optimised_phone())}, answer_1,
     "restore_failed.txt", "",
     no_device_error + no_device_error + no_device_error + no_device_error, 1, true, {}, false},
    {"restore_finds_adb_beside_it_from_another_folder", {R, optimised_phone(), true}, answer_1,
     "restore_done.txt", new_states("enabled", all_four), "", 0, true, all_four, false},
  };
}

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
  const std::vector<std::string> lines = lines_of(text);
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("adb") != std::string::npos;
  }));
}

// What the phone shows of the watched packages and the folder, read from
// the model's own state.
struct PhoneState {
  std::vector<std::string> enabled;
  bool folder = false;
};

PhoneState state_of(const std::string& dir) {
  const std::vector<std::string> lines = lines_of(read_file(dir + "/phone"));
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  PhoneState state;
  for (const char* name : watched) {
    if (has(std::string("package ") + name + " enabled")) state.enabled.push_back(name);
  }
  state.folder = has("folder");
  return state;
}

std::string devices_output(const std::string& phone_state) {
  if (phone_state.empty()) return "";
  const bool attached = phone_state.rfind("device\n", 0) == 0;
  return std::string("List of devices attached\n") + (attached ? "8a7c1d2e\tdevice\n" : "") + "\n";
}

class Dialogue : public testing::TestWithParam<Scenario> {};

// Types each step once its prompt has arrived, then waits for the exit.
testing::AssertionResult play(const std::vector<Step>& steps, Process& run,
                              Clock::time_point& last_typed) {
  last_typed = Clock::now();
  for (const Step& step : steps) {
    // A prompt that is not on the console yet means the program is waiting
    // behind text it never flushed.
    if (!wait_for_output(run, to_gbk(step.shown), 20s)) {
      return testing::AssertionFailure()
             << "never showed " << step.shown << "; output so far:\n" << run.out;
    }
    if (step.typed == nullptr) {
      close_input(run);
    } else {
      send(run, console_text(step.typed));
    }
    last_typed = Clock::now();
  }
  if (!wait_for_exit(run, 90s)) {
    return testing::AssertionFailure() << "still running; output:\n" << run.out;
  }
  return testing::AssertionSuccess();
}

// Starts the program as set up in dir and plays the steps to its exit.
// Wine's cmd.exe, on a loaded machine, now and then reports that it cannot
// find an adb.exe that is there, and runs nothing: a fault of the test's
// stand-in, never of the program, whose command line stays the same. Then
// the run is played once more, on the phone as set up, with the calls of the
// attempt that went wrong dropped from the log.
testing::AssertionResult run_through(const std::string& dir, const Setup& setup,
                                     const std::vector<Step>& steps, Process& run,
                                     Clock::time_point& last_typed) {
  for (int attempt = 1;; ++attempt) {
    run = start(prepare(dir, setup));
    testing::AssertionResult played = play(steps, run, last_typed);
    const bool adb_missed = !setup.phone.empty() &&
                            run.err.find("Can't recognize 'adb") != std::string::npos;
    if (!played || !adb_missed || attempt == 2) return played;
    stop(run);
    std::filesystem::remove(dir + "/adb.log");
  }
}

TEST_P(Dialogue, RunsAsTheTranscriptShows) {
  const Scenario& s = GetParam();
  TempDir dir;
  Process run;
  Clock::time_point last_typed;
  ASSERT_TRUE(run_through(dir.path(), s.setup, s.steps, run, last_typed));

  const std::string expected =
      expected_output(s.transcript, devices_output(s.setup.phone), s.phone_output);
  EXPECT_EQ(run.out, expected);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), s.exit_status);

  const std::vector<std::string>& all_calls = calls_of(s.setup.program);
  if (s.setup.phone.empty()) {
    // Nothing answered, yet the device check and every command were tried;
    // the state query is never heard.
    EXPECT_EQ(lines_naming_adb(run.err), all_calls.size() - 1) << run.err;
  } else {
    const std::vector<std::string> calls = lines_of(read_file(dir.path() + "/adb.log"));
    EXPECT_EQ(calls, s.closing_wait
                         ? all_calls
                         : std::vector<std::string>(all_calls.begin(), all_calls.begin() + 1));
    EXPECT_EQ(run.err, s.errors);
    const PhoneState after = state_of(dir.path());
    EXPECT_EQ(after.enabled, s.still_enabled);
    EXPECT_EQ(after.folder, s.folder_left);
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

// The restore program undoes what the optimiser did, on the same phone: each
// package is as it was before, and only the removed folder stays gone.
TEST(RoundTrip, RestoreUndoesTheOptimiser) {
  TempDir dir;
  const std::string before = phone("", "com.miui.bugreport");
  std::string state = before;
  for (const Program program : {O, R}) {
    Process run;
    Clock::time_point last_typed;
    ASSERT_TRUE(run_through(dir.path(), e2e::Setup(program, state), answer_1, run, last_typed));
    ASSERT_TRUE(WIFEXITED(run.wait_status));
    EXPECT_EQ(WEXITSTATUS(run.wait_status), 0) << run.out;
    state = read_file(dir.path() + "/phone");
    if (program == O) {
      EXPECT_EQ(state_of(dir.path()).enabled, std::vector<std::string>{});
    }
  }
  std::string expected = before;
  expected.erase(expected.find("folder\n"), std::string("folder\n").size());
  EXPECT_EQ(sorted_lines(state), sorted_lines(expected));
}

// Types on a terminal once the program has settled at its prompt, and again
// if the program shows no sign of having read it: input typed while Wine
// sets up the terminal is lost. A repeated Enter or answer does no harm, as
// the answer read skips blank lines and the program ends after the answer.
bool type_until(Process& run, const std::string& keys, const std::string& then_shown) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::this_thread::sleep_for(terminal_settle * (attempt + 1));
    send(run, keys);
    if (then_shown.empty() ? wait_for_exit(run, 3s) : wait_for_output(run, then_shown, 3s)) {
      return true;
    }
  }
  return false;
}

// What a person sees: on a UTF-8 terminal every text of the quit path appears
// as UTF-8 characters, in order, whatever the program writes to a pipe.
class Terminal : public testing::TestWithParam<Program> {};

}  // namespace

// Names the program in test listings instead of dumping its bytes.
void PrintTo(Program program, std::ostream* os) {
  *os << (program == Program::restore ? "restore" : "optimiser");
}

namespace {

TEST_P(Terminal, ShowsTheTextsAsCharacters) {
  const bool restore = GetParam() == R;
  // In both programs' confirmation, and free of spaces, which Wine may draw
  // as cursor moves.
  const char next_text[] = "退出程序(注:这是唯一一次询问)";
  TempDir dir;
  Launch launch = prepare(dir.path(), e2e::Setup(GetParam(), phone()));
  launch.env.emplace_back("LANG=C.UTF-8");
  launch.env.emplace_back("TERM=xterm");
  Process run = start_on_terminal(launch);

  ASSERT_TRUE(wait_for_output(run, press_enter, 20s)) << run.out;
  ASSERT_TRUE(type_until(run, "\r", next_text)) << run.out;
  ASSERT_TRUE(wait_for_output(run, input_prompt, 20s)) << run.out;
  ASSERT_TRUE(type_until(run, "0\r", "")) << run.out;
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);

  const std::string seen = as_seen(run.out);
  std::size_t at = 0;
  for (std::string line : lines_of(read_file(std::string(GOLDEN_DIR) + "/" +
                                             (restore ? "restore_quit.txt" : "quit.txt")))) {
    replace(line, "{devices}", "", false);
    line = as_seen(line);
    if (line.empty()) continue;
    const std::size_t found = seen.find(line, at);
    ASSERT_NE(found, std::string::npos) << "not shown, or out of order: " << line << "\nshown:\n"
                                        << seen.substr(at);
    at = found + line.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Terminal, testing::Values(O, R),
                         [](const testing::TestParamInfo<Program>& p) {
                           return std::string(p.param == R ? "restore" : "optimiser");
                         });

INSTANTIATE_TEST_SUITE_P(Runs, Dialogue, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<Scenario>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace e2e
