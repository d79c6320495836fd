// Times the program against the reference over paired, alternating runs up
// to the prompt, with a fake adb that does nothing, and checks that the
// program's three waits are blocking, not polling.
// Usage: bench [--pairs N] [--check] PROGRAM REFERENCE
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.hpp"
#include "screen_texts/texts.hpp"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

struct Sample {
  double wall_ms = 0;
  double cpu_ms = 0;
  double peak_rss_mib = 0;
};

long proc_field_kib(pid_t pid, const char* name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  }
  return -1;
}

// The fields of the process's stat line past its command name: the state
// is field 3 of the whole line, 1 here.
std::vector<std::string> stat_fields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return {};
  std::string rest = text.substr(name_end + 2);
  std::vector<std::string> fields;
  for (std::size_t at = 0, next; at < rest.size(); at = next + 1) {
    next = rest.find(' ', at);
    if (next == std::string::npos) next = rest.size();
    fields.push_back(rest.substr(at, next - at));
  }
  return fields;
}

// User plus system time of the process itself, in clock ticks.
long cpu_ticks(pid_t pid) {
  const std::vector<std::string> fields = stat_fields(pid);
  // utime and stime are fields 14 and 15 of the whole line, 12 and 13 here.
  return std::stol(fields.at(11)) + std::stol(fields.at(12));
}

double ms(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench: %s\n", why.c_str());
  std::exit(2);
}

void expect(e2e::Process& run, const char* text) {
  if (!e2e::wait_for_output(run, text, 10s)) fail(std::string("no prompt from the program"));
}

e2e::Launch launch(const std::string& program, const std::string& dir) {
  return e2e::Launch{{program}, dir, {"PATH=" + dir}};
}

Sample one_run(const std::string& program, const std::string& dir) {
  const auto started = Clock::now();
  e2e::Process run = e2e::start(launch(program, dir));
  expect(run, texts::press_enter);
  e2e::send(run, "\n");
  expect(run, texts::input_prompt);
  const long hwm_kib = proc_field_kib(run.pid, "VmHWM");
  e2e::send(run, "0\n");
  if (!e2e::wait_for_exit(run, 10s)) fail("the program did not exit");
  return Sample{std::chrono::duration<double, std::milli>(run.exited_at - started).count(),
                ms(run.usage.ru_utime) + ms(run.usage.ru_stime),
                static_cast<double>(hwm_kib) / 1024.0};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Ticks the program spends over one second of a wait it is in. The second
// starts once it sleeps: the text it waits after arrives before it has
// finished the work that comes with it, which, on a busy machine, could
// take a tick into the second. A program that never sleeps fails here.
long ticks_over_a_second(const e2e::Process& run) {
  const auto asleep_by = Clock::now() + 5s;
  for (;;) {
    const std::vector<std::string> fields = stat_fields(run.pid);
    if (!fields.empty() && fields[0] == "S") break;
    if (Clock::now() >= asleep_by) fail("the program never slept in its wait");
    std::this_thread::sleep_for(1ms);
  }
  const long before = cpu_ticks(run.pid);
  std::this_thread::sleep_for(1s);
  return cpu_ticks(run.pid) - before;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 100;
  bool check = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pairs" && i + 1 < argc) {
      pairs = std::atoi(argv[++i]);
    } else if (arg == "--check") {
      check = true;
    } else {
      // The runs start in a folder of their own.
      paths.push_back(std::filesystem::absolute(arg));
    }
  }
  if (paths.size() != 2 || pairs < 1) fail("usage: bench [--pairs N] [--check] PROGRAM REFERENCE");
  const std::string& program = paths[0];
  const std::string& reference = paths[1];

  char pattern[] = "/tmp/miui-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) fail("mkdtemp failed");
  const std::string dir = pattern;
  std::ofstream(dir + "/adb") << "#!/bin/sh\nexit 0\n";
  chmod((dir + "/adb").c_str(), 0755);

  std::vector<double> ratios, wall[2], cpu[2], rss[2];
  for (int i = 0; i < pairs; ++i) {
    // Alternate which goes first, so that neither always runs on a warmer cache.
    Sample s[2];
    if (i % 2 == 0) {
      s[0] = one_run(program, dir);
      s[1] = one_run(reference, dir);
    } else {
      s[1] = one_run(reference, dir);
      s[0] = one_run(program, dir);
    }
    ratios.push_back(s[0].wall_ms / s[1].wall_ms);
    for (int k = 0; k < 2; ++k) {
      wall[k].push_back(s[k].wall_ms);
      cpu[k].push_back(s[k].cpu_ms);
      rss[k].push_back(s[k].peak_rss_mib);
    }
  }

  // The three waits: the pause, the prompt and the closing wait.
  e2e::Process run = e2e::start(launch(program, dir));
  expect(run, texts::press_enter);
  const long at_pause = ticks_over_a_second(run);
  e2e::send(run, "\n");
  expect(run, texts::input_prompt);
  const long at_prompt = ticks_over_a_second(run);
  e2e::send(run, "1\n");
  expect(run, texts::closing_notice);
  const long in_closing_wait = ticks_over_a_second(run);
  e2e::stop(run);
  std::filesystem::remove_all(dir);

  const double ratio = median(ratios);
  const double peak = *std::max_element(rss[0].begin(), rss[0].end());
  std::printf("pairs: %d (program and reference alternating, fake adb that does nothing)\n", pairs);
  std::printf("median time to the prompt and out: program %.2f ms, reference %.2f ms\n",
              median(wall[0]), median(wall[1]));
  std::printf("median ratio program/reference: %.3f (target <= 1.05)\n", ratio);
  std::printf("peak RSS at the prompt: program %.2f MiB, reference %.2f MiB (target <= 2 MiB)\n",
              peak, *std::max_element(rss[1].begin(), rss[1].end()));
  std::printf("median CPU time, with the shell that runs adb: program %.2f ms, reference %.2f ms\n",
              median(cpu[0]), median(cpu[1]));
  std::printf("CPU ticks over 1 s: pause %ld, prompt %ld, closing wait %ld (target 0)\n", at_pause,
              at_prompt, in_closing_wait);

  const bool idle = at_pause == 0 && at_prompt == 0 && in_closing_wait == 0;
  const bool fast = ratio <= 1.05 && peak <= 2.0;
  if (!idle || (check && !fast)) {
    std::printf("FAILED: a target was missed\n");
    return 1;
  }
  return 0;
}
