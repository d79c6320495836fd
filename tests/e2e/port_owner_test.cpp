// The program on adb's server port, named in the box where it is not the
// adb the programs run: with the fake adb's listener, and with the real adb
// client where it is installed. Wine's TCP table names no owner, so these
// run natively.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

#ifndef WINE
// adb's server on its port while the phone hangs: the box names the program
// holding the port only where it is not the adb the programs run, the same
// file by whatever path. A copy of adb elsewhere is another program.
struct ServerCase {
  const char* name;
  // Where the listener's file is: the program's own adb, a copy in a folder
  // off PATH, or a copy in a folder PATH names after the program's.
  enum class Where { own, elsewhere, later_on_path } listener;
  // The listener's file replaced by another, as an update replaces adb
  // while its server runs.
  bool replaced = false;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

class Server : public testing::TestWithParam<ServerCase> {};

TEST_P(Server, IsNamedOnlyWhereItIsAnotherProgram) {
  if (!names_port_holders) GTEST_SKIP() << "the system names no program on a port";
  const ServerCase& c = GetParam();
  unsigned port = 0;
  {
    const PortTaken free_port;
    port = free_port.port();
  }
  TempDir dir;
  const e2e::Setup setup = with_env(with_limit({O, hanging_after(2) + phone()}, short_limit),
                               "ANDROID_ADB_SERVER_PORT=" + std::to_string(port));
  Launch launch = prepare(dir.path(), setup);
  std::string server = dir.path() + "/adb";
  using Where = ServerCase::Where;
  if (c.listener != Where::own) {
    std::filesystem::create_directory(dir.path() + "/other");
    server = dir.path() + "/other/adb";
    std::filesystem::copy_file(dir.path() + "/adb", server);
  }
  if (c.listener == Where::later_on_path) {
    for (std::string& entry : launch.env) {
      if (entry.rfind("PATH=", 0) == 0) entry += ":" + dir.path() + "/other";
    }
  }
  Process listening = start({{server, "--listen", std::to_string(port)}, dir.path(), {}});
  ASSERT_TRUE(wait_for_output(listening, "listening", 10s)) << listening.out;
  if (c.replaced) {
    std::filesystem::copy_file(server, server + ".new");
    std::filesystem::rename(server + ".new", server);
  }
  Process run = start(launch);
  Clock::time_point last_typed;
  ASSERT_TRUE(play(answer_1, run, last_typed));
  stop(listening);
  const std::string holder_line = to_gbk("占用adb端口的程序：") + server;
  EXPECT_NE(run.out.find(to_gbk(reason_adb_silent)), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(holder_line) != std::string::npos, c.listener != Where::own) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Listeners, Server,
    testing::Values(ServerCase{"its_own_adb", ServerCase::Where::own},
                    ServerCase{"its_own_adb_replaced_while_it_runs", ServerCase::Where::own, true},
                    ServerCase{"a_copy_elsewhere", ServerCase::Where::elsewhere},
                    ServerCase{"a_copy_later_on_path", ServerCase::Where::later_on_path}),
                         [](const testing::TestParamInfo<ServerCase>& p) {
                           return std::string(p.param.name);
                         });

// The real adb client, where it is installed, against a program on its port
// that is not adb: it cannot start its server there, and the box says so and
// names that program, here the test itself.
TEST(RealAdb, NamesTheProgramOnItsPort) {
  const char real_adb[] = "/usr/bin/adb";
  if (!std::filesystem::exists(real_adb)) GTEST_SKIP() << "no adb installed";
  PortTaken taken;
  // Answers whatever adb asks with something that is not adb's protocol.
  std::thread answering([&taken] {
    for (;;) {
      const int connection = accept(taken.fd(), nullptr, nullptr);
      if (connection < 0) return;
      char request[256];
      if (read(connection, request, sizeof request) > 0) {
        const char reply[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
        (void)!write(connection, reply, sizeof reply - 1);
      }
      close(connection);
    }
  });
  TempDir dir;
  Launch launch = prepare(
      dir.path(), with_env({O, ""}, "ANDROID_ADB_SERVER_PORT=" + std::to_string(taken.port())));
  std::filesystem::create_symlink(real_adb, dir.path() + "/adb");
  // adb keeps its keys and its server's log there, not in the user's home.
  launch.env.push_back("HOME=" + dir.path());
  launch.env.push_back("TMPDIR=" + dir.path());
  Process run = start(launch);
  Clock::time_point last_typed;
  const testing::AssertionResult played = play(answer_1, run, last_typed);
  taken.stop();
  answering.join();
  ASSERT_TRUE(played);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 1);
  const std::string box = to_gbk(std::string(reason_adb_server) + "\n  占用adb端口的程序：" +
                                 own_path() + "\n----------------------------\n");
  EXPECT_NE(run.out.find(box), std::string::npos) << run.out;
}

#endif

}  // namespace
}  // namespace e2e
