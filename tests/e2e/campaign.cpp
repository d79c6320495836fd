// A seeded campaign of whole runs: each seed draws a scenario (which program,
// what each of the four apps is on the phone and how the phone treats it, a
// legacy shell, a refused folder removal, at most one fault, and what else is
// attached), runs the program's twin against the fake adb, and judges the run
// by the model's final state and log alone, never by the program's code.
//
// CAMPAIGN_SEED=N runs that seed alone; CAMPAIGN_SECONDS=S runs new seeds for
// S seconds (15 by default). A failure prints its seed and scenario.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "e2e/harness.hpp"
#include "e2e/support.hpp"
#include "e2e/target.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const char* const apps[] = {"com.miui.systemAdSolution", "com.xiaomi.ab", "com.miui.bugreport",
                            "com.miui.analytics"};
const std::string phone_serial = "8a7c1d2e";
const std::string android = "package android enabled\npackage com.android.phone enabled\n";
constexpr int limit_s = 3;

// What an app is on the phone, and how the phone treats a change to it.
enum class AppKind {
  installed,        // enabled, and changes as asked
  missing,          // not on the phone at all
  frozen,           // disabled already
  removed,          // removed for the user already
  refused,          // pm refuses to change its state (MIUI)
  no_freeze,        // pm refuses to disable it (HyperOS 2), not to remove it
  no_freeze_no_rm,  // both refused
  words_only,       // pm claims every change and makes none
  by_system,        // disabled by the system itself: the shell may not change it
  root_only,        // pm refuses to disable it, and to remove it without root
};
const char* const kind_names[] = {"installed", "missing",         "frozen",     "removed",
                                  "refused",   "no_freeze",       "no_freeze_no_rm",
                                  "words_only", "by_system",      "root_only"};
constexpr int kind_count = sizeof kind_names / sizeof kind_names[0];

// closed: adb fails one call after the phone is chosen itself, before the
// phone has it.
enum class Fault { none, unplugged, stuck, lists_fail, slow, closed };
const char* const fault_names[] = {"none", "unplugged", "stuck", "lists_fail", "slow", "closed"};

// An emulator by name, or by a loopback address (left in adb's list offline
// once it is closed), is never asked anything; a device over the network is
// asked which packages it has, once.
enum class Beside { nothing, emulator, emulator_by_address, closed_emulator, by_address, unauthorized };
const char* const beside_names[] = {"nothing",        "emulator",   "emulator_by_address",
                                    "closed_emulator", "by_address", "unauthorized"};
constexpr int beside_count = sizeof beside_names / sizeof beside_names[0];

struct DrawnScenario {
  std::uint32_t seed;
  ProgramKind program;
  AppKind kinds[4];
  bool legacy;
  bool second_user;  // a second space, a work profile or dual apps, all enabled
  bool second_in_front;  // that user in the foreground
  bool rm_refused;
  Fault fault;
  int fault_at;  // unplugged: after so many of the phone's shell calls; stuck: at this adb call
  Beside beside;
  bool beside_first;
};

std::string describe(const DrawnScenario& s) {
  std::ostringstream text;
  text << "seed " << s.seed << ": " << (s.program == ProgramKind::restore ? "restore" : "optimiser")
       << ", apps";
  for (const AppKind kind : s.kinds) text << " " << kind_names[static_cast<int>(kind)];
  text << (s.legacy ? ", legacy shell" : "") << (s.second_user ? ", second user" : "")
       << (s.second_in_front ? " in the foreground" : "")
       << (s.rm_refused ? ", rm refused" : "") << ", fault " << fault_names[static_cast<int>(s.fault)];
  if (s.fault != Fault::none && s.fault != Fault::lists_fail && s.fault != Fault::slow) {
    text << " at " << s.fault_at;
  }
  text << ", beside " << beside_names[static_cast<int>(s.beside)]
       << (s.beside_first ? " (listed first)" : "");
  return text.str();
}

// The scenario comes from the seed alone: the same seed, the same run.
DrawnScenario draw(std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](std::uint32_t choices) {
    return static_cast<int>(random() % choices);
  };
  DrawnScenario s{};
  s.seed = seed;
  s.program = pick(2) == 0 ? ProgramKind::optimiser : ProgramKind::restore;
  bool any = false;
  for (AppKind& kind : s.kinds) {
    kind = static_cast<AppKind>(pick(kind_count));
    any = any || kind != AppKind::missing;
  }
  // A device without any of the four is no phone at all.
  if (!any) s.kinds[pick(4)] = AppKind::installed;
  s.legacy = pick(4) == 0;
  s.second_user = pick(3) == 0;
  s.second_in_front = s.second_user && pick(2) == 0;
  s.rm_refused = pick(4) == 0;
  s.fault = static_cast<Fault>(pick(6));
  s.fault_at = s.fault == Fault::unplugged ? 1 + pick(10) : pick(16);
  s.beside = static_cast<Beside>(pick(beside_count));
  s.beside_first = pick(2) == 0;
  // Counted in calls to a device, from the first after the choice of phone.
  if (s.fault == Fault::closed) s.fault_at = (s.beside == Beside::by_address ? 2 : 1) + pick(12);
  return s;
}

bool wants_removal(AppKind kind) {
  return kind == AppKind::refused || kind == AppKind::no_freeze || kind == AppKind::no_freeze_no_rm ||
         kind == AppKind::words_only || kind == AppKind::root_only;
}

// The model's state for the scenario: the phone as the program finds it.
// For the restore program an app the phone would not freeze is as the
// optimiser left it, removed for the user.
std::string model_state(const DrawnScenario& s) {
  const bool restore = s.program == ProgramKind::restore;
  std::string phone = "device " + phone_serial + "\n" + android;
  if (!restore) phone += "folder\n";
  for (int i = 0; i < 4; ++i) {
    const std::string name = apps[i];
    const auto package = [&](const char* state) { phone += "package " + name + " " + state + "\n"; };
    switch (s.kinds[i]) {
      case AppKind::installed: package("enabled"); break;
      case AppKind::missing: break;
      case AppKind::frozen: package("disabled"); break;
      case AppKind::removed: package("removed"); break;
      case AppKind::refused:
        package(restore ? "disabled" : "enabled");
        phone += "refuse " + name + "\n";
        break;
      case AppKind::no_freeze:
        package(restore ? "removed" : "enabled");
        phone += "protect " + name + "\n";
        break;
      case AppKind::no_freeze_no_rm:
        package(restore ? "disabled" : "enabled");
        phone += "protect " + name + "\nkeep " + name + "\n";
        break;
      case AppKind::words_only:
        package(restore ? "disabled" : "enabled");
        phone += "ignore " + name + "\n";
        break;
      case AppKind::by_system: package("system_disabled"); break;
      case AppKind::root_only:
        package("enabled");
        phone += "protect " + name + "\nroot_only " + name + "\n";
        break;
    }
    if (s.second_user && s.kinds[i] != AppKind::missing) phone += "second " + name + " enabled\n";
  }
  if (s.second_in_front) phone += "foreground 10\n";
  if (s.legacy) phone += "legacy\n";
  if (s.rm_refused) phone += "deny_rm\n";
  if (s.fault == Fault::unplugged) phone += "unplug_after " + std::to_string(s.fault_at) + "\n";
  if (s.fault == Fault::lists_fail) phone += "list_fails\n";
  if (s.fault == Fault::slow) phone += "slow 1\n";
  std::string other;
  switch (s.beside) {
    case Beside::nothing: break;
    case Beside::emulator: other = "device emulator-5554\n" + android; break;
    case Beside::emulator_by_address: other = "device 127.0.0.1:16384\n" + android; break;
    case Beside::closed_emulator: other = "device 127.0.0.1:62001 offline\n" + android; break;
    case Beside::by_address: other = "device 192.168.31.20:5555\n" + android; break;
    case Beside::unauthorized:
      other = "device 5b3f9e01 unauthorized\n" + android + "package com.xiaomi.ab enabled\n";
      break;
  }
  const std::string adb = s.fault == Fault::stuck    ? "hang_after " + std::to_string(s.fault_at) + "\n"
                          : s.fault == Fault::closed ? "closed_after " + std::to_string(s.fault_at) + "\n"
                                                     : "";
  return adb + (s.beside_first ? other + phone : phone + other);
}

std::string beside_serial(const DrawnScenario& s) {
  switch (s.beside) {
    case Beside::emulator: return "emulator-5554";
    case Beside::emulator_by_address: return "127.0.0.1:16384";
    case Beside::closed_emulator: return "127.0.0.1:62001";
    case Beside::by_address: return "192.168.31.20:5555";
    case Beside::unauthorized: return "5b3f9e01";
    case Beside::nothing: break;
  }
  return "";
}

// What the model's final state says of the phone.
struct Final {
  std::string states[4];  // enabled, disabled, removed, or empty where absent
  bool folder = false;
  bool wiped = false;
  bool unplugged = false;
};

Final final_of(const std::string& state) {
  Final final;
  bool in_phone = false;
  for (const std::string& line : lines_of(state)) {
    std::istringstream words(line);
    std::string word, name, value;
    words >> word >> name >> value;
    if (word == "device") in_phone = name == phone_serial;
    if (!in_phone) continue;
    if (word == "device" && value == "unplugged") final.unplugged = true;
    if (word == "folder") final.folder = true;
    for (int i = 0; i < 4; ++i) {
      if (name != apps[i]) continue;
      if (word == "package") final.states[i] = value;
      if (word == "wiped") final.wiped = true;
    }
  }
  return final;
}

// The calls the program must make, in order, as adb logs them without the
// device: the device check, the device list, the query of each device that
// may be the phone, then the commands, the state's queries, the removals and
// the queries once more, and the device list when the run is not done.
std::vector<std::string> plan(const DrawnScenario& s, bool removals_due, bool done,
                              const std::string& closed) {
  std::vector<std::string> calls = {"devices", "devices"};
  const std::string u = "shell pm list packages -u --user 0";
  const bool other_asked = s.beside == Beside::by_address;
  if (other_asked && s.beside_first) calls.push_back(u);
  calls.push_back(u);
  if (other_asked && !s.beside_first) calls.push_back(u);
  if (s.beside == Beside::unauthorized) return calls;
  const bool restore = s.program == ProgramKind::restore;
  for (const char* app : apps) {
    if (restore) {
      calls.push_back(std::string("shell pm install-existing --user 0 ") + app);
      calls.push_back(std::string("shell pm enable --user 0 ") + app);
    } else {
      calls.push_back(std::string("shell pm disable-user ") + app);
    }
  }
  if (!restore) {
    calls.emplace_back("shell rm -f -r /sdcard/Android/data/com.miui.systemAdSolution/files");
    calls.emplace_back("shell ls -d /sdcard/Android/data/com.miui.systemAdSolution/files");
  }
  const std::vector<std::string> queries =
      restore ? std::vector<std::string>{"shell pm list packages -e --user 0", u}
              : std::vector<std::string>{"shell pm list packages -e --user 0"};
  calls.insert(calls.end(), queries.begin(), queries.end());
  if (removals_due) {
    for (int i = 0; i < 4; ++i) {
      // An app adb never asked the phone to disable is still enabled too.
      const bool not_disabled = s.kinds[i] == AppKind::installed &&
                                closed == std::string("shell pm disable-user ") + apps[i];
      if (wants_removal(s.kinds[i]) || not_disabled) {
        calls.push_back(std::string("shell pm uninstall -k --user 0 ") + apps[i]);
      }
    }
    calls.insert(calls.end(), queries.begin(), queries.end());
  }
  if (!done) calls.emplace_back("devices");
  return calls;
}

// A run's problems, judged against the model; none when it told the truth.
std::vector<std::string> judge(const DrawnScenario& s, const Process& run, const std::string& log_text,
                               const std::string& state, std::chrono::duration<double> took,
                               std::chrono::duration<double> hung_for) {
  std::vector<std::string> problems;
  const auto problem = [&problems](const std::string& text) { problems.push_back(text); };
  if (!WIFEXITED(run.wait_status)) {
    problem("the program did not exit normally");
    return problems;
  }
  const int status = WEXITSTATUS(run.wait_status);
  const bool restore = s.program == ProgramKind::restore;
  const bool done_box = run.out.find(to_gbk(restore ? restore_done : done_notice)) != std::string::npos;
  if ((status == 0) != done_box) problem("exit status " + std::to_string(status) + " with done box " + std::to_string(done_box));

  const Final final = final_of(state);
  std::vector<std::string> not_as_wanted;
  for (int i = 0; i < 4; ++i) {
    const bool ok = restore ? final.states[i].empty() || final.states[i] == "enabled"
                            : final.states[i] != "enabled";
    if (!ok) not_as_wanted.emplace_back(apps[i]);
  }
  const bool folder_left = !restore && final.folder;
  const bool wanted = not_as_wanted.empty() && !folder_left;
  if (final.wiped) problem("an app's data was dropped");

  const std::vector<std::string> log = lines_of(log_text);
  const bool stuck = std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("hangs: ", 0) == 0;
  });
  // Unplugged after its last call, the phone is still gone when the program
  // looks for the cause.
  const bool gone = final.unplugged || std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("nowhere: ", 0) == 0;
  });
  // The call adb failed itself, as it logged it.
  std::string closed;
  for (const std::string& line : log) {
    if (line.rfind("closed: ", 0) == 0) closed = line.substr(8);
  }
  const std::string folder_check = "shell ls -d /sdcard/Android/data/com.miui.systemAdSolution/files";
  const bool closed_read = closed.find(" list packages ") != std::string::npos || closed == folder_check;
  const bool readable = !stuck && !gone && s.fault != Fault::lists_fail && !closed_read &&
                        s.beside != Beside::unauthorized;
  if (status == 0 && !wanted) problem("the done box, but the phone is not as wanted");
  if (status != 0 && readable && wanted) problem("the phone is as wanted and could be read, but no done box");

  if (status != 0) {
    std::string reason;
    std::vector<std::string> listed;
    if (stuck) {
      reason = reason_adb_silent;
    } else if (s.beside == Beside::unauthorized) {
      reason = reason_several;
    } else if (gone) {
      reason = reason_no_device;
    } else if (s.fault == Fault::lists_fail || (closed_read && closed != folder_check)) {
      // The folder is judged by the phone's own check, which came back.
      reason = folder_left ? reason_folder : reason_unread;
    } else if (std::any_of(not_as_wanted.begin(), not_as_wanted.end(), [&closed](const std::string& app) {
                 return closed.size() > app.size() + 1 &&
                        closed.compare(closed.size() - app.size() - 1, std::string::npos, " " + app) == 0;
               })) {
      // adb never got one of its commands to the phone: run again.
      reason = reason_unknown;
    } else if (closed == folder_check && not_as_wanted.empty()) {
      // Only the phone's check tells whether the folder is gone.
      reason = reason_unread;
    } else if (!not_as_wanted.empty()) {
      reason = reason_refused;
      listed = not_as_wanted;
    } else if (folder_left) {
      reason = reason_folder;
    }
    std::string box = reason + "\n";
    for (const std::string& name : listed) box += "  " + name + "\n";
    box += std::string(rule_dashes) + "\n";
    if (reason.empty() || run.out.find(to_gbk(box)) == std::string::npos) {
      problem("the box does not say: " + (reason.empty() ? std::string("(no reason fits)") : box));
    }
  }

  // Calls: each device beside the phone gets its one query at most, an
  // emulator or a device not ready none; the phone's follow the plan.
  const std::string other = beside_serial(s);
  std::size_t other_calls = 0;
  std::vector<std::string> calls;
  bool answered_by_phone_e = false;
  for (const std::string& line : log) {
    const std::size_t colon = line.find(": ");
    const std::string who = colon == std::string::npos ? "" : line.substr(0, colon);
    const std::string call = colon == std::string::npos ? line : line.substr(colon + 2);
    if (!other.empty() && who == other) {
      ++other_calls;
      if (s.beside != Beside::by_address || call != "shell pm list packages -u --user 0") {
        problem("a device beside the phone got " + call);
      }
    }
    if (who == phone_serial && call == "shell pm list packages -e --user 0") answered_by_phone_e = true;
    calls.push_back(call);
  }
  if (other_calls > 1) problem("a device beside the phone was asked more than once");
  // The optimiser removes, in order, the apps still enabled once the phone
  // has said so: pm changed every other one as asked.
  bool enabled_left = std::any_of(std::begin(s.kinds), std::end(s.kinds), wants_removal);
  for (int i = 0; i < 4; ++i) {
    if (s.kinds[i] == AppKind::installed && closed == std::string("shell pm disable-user ") + apps[i]) {
      enabled_left = true;
    }
  }
  const bool removals_due = !restore && answered_by_phone_e && s.fault != Fault::lists_fail && enabled_left;
  std::vector<std::string> planned = plan(s, removals_due, status == 0, closed);
  if (stuck && planned.size() > static_cast<std::size_t>(s.fault_at)) planned.resize(static_cast<std::size_t>(s.fault_at) + 1);
  if (calls != planned) {
    std::string shown = "calls:\n";
    for (const std::string& line : log) shown += "  " + line + "\n";
    shown += "planned:\n";
    for (const std::string& call : planned) shown += "  " + call + "\n";
    problem(shown);
  }

  if (took.count() > 60.0) problem("the run took " + std::to_string(took.count()) + " s");
  // The call adb hangs on is ended at its limit: from its start, the last
  // line adb logged, the run ends within the limit and the closing wait.
  if (stuck && hung_for.count() > limit_s + 1 + 6.0) {
    problem("the run ended " + std::to_string(hung_for.count()) + " s after adb hung");
  }
  return problems;
}

// Plays one scenario through and judges it; its problems, none when sound.
std::vector<std::string> play(const DrawnScenario& s) {
  TempDir dir;
  Setup setup(s.program, model_state(s));
  setup.env.push_back("MIUI_ADB_TIMEOUT=" + std::to_string(limit_s));
  // A program started while another thread writes a copy of the fake adb
  // would hold that file open for writing, and the shell could not run it
  // ("Text file busy"): the copies and the starts take turns.
  static std::mutex starting;
  std::unique_lock<std::mutex> turn(starting);
  const Launch launch = prepare(dir.path(), setup);
  const auto started = Clock::now();
  Process run = start(launch);
  turn.unlock();
  // adb stuck at the device check: the box comes without the pause.
  if (wait_for_output(run, to_gbk(press_enter), 30s)) {
    send(run, "\n");
    if (wait_for_output(run, to_gbk(input_prompt), 30s)) send(run, "1\n");
  }
  if (!wait_for_exit(run, 90s)) return {"still running after 90 s"};
  const std::chrono::duration<double> took = run.exited_at - started;
  // When adb last wrote its log, on the test's own clock.
  std::error_code unknown;
  const auto logged = std::filesystem::last_write_time(dir.path() + "/adb.log", unknown);
  const auto since_logged = std::filesystem::file_time_type::clock::now() - logged;
  const std::chrono::duration<double> exited_ago = Clock::now() - run.exited_at;
  const std::chrono::duration<double> hung_for =
      unknown ? took : std::chrono::duration<double>(since_logged) - exited_ago;
  std::vector<std::string> problems = judge(s, run, read_file(dir.path() + "/adb.log"),
                                            read_file(dir.path() + "/phone"), took, hung_for);
  const std::vector<std::string> left = left_running(dir.path());
  if (!left.empty()) problems.push_back("processes left: " + left.front());
  return problems;
}

TEST(Campaign, TheBoxTellsThePhonesOwnState) {
  const char* const one = std::getenv("CAMPAIGN_SEED");
  const char* const seconds = std::getenv("CAMPAIGN_SECONDS");
  const auto duration = std::chrono::seconds(seconds != nullptr ? std::atoi(seconds) : 15);
  const std::uint32_t first = one != nullptr ? static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10))
                                             : std::random_device{}();
  std::atomic<std::uint32_t> next{first};
  std::atomic<int> played{0};
  std::mutex failures_lock;
  std::vector<std::string> failures;
  const auto deadline = Clock::now() + duration;
  // Most of a run is waiting: four at once keep the machine's cores busy.
  const auto worker = [&] {
    do {
      const DrawnScenario s = draw(next++);
      const std::vector<std::string> problems = play(s);
      ++played;
      if (problems.empty()) continue;
      std::string report = describe(s) + " (CAMPAIGN_SEED=" + std::to_string(s.seed) + " runs it alone)\n";
      for (const std::string& problem : problems) report += "  " + problem + "\n";
      const std::lock_guard<std::mutex> hold(failures_lock);
      failures.push_back(report);
    } while (one == nullptr && Clock::now() < deadline);
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < (one != nullptr ? 1 : 4); ++i) workers.emplace_back(worker);
  for (std::thread& w : workers) w.join();
  std::cout << played << " scenarios from seed " << first << "\n";
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace e2e
