// The rules by which a call is judged and started.

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include "system/calls/calls_rules.hpp"

namespace {

// Windows 7's console handles are pseudo-handles (3, 7, 11, ...) of a
// character file: none may go into a call's handle list. A pipe's or a
// file's handle, and Windows 8's real console handles, may.
TEST(HandleList, LeavesOutConsolePseudoHandles) {
  struct HandleCase {
    unsigned long long value;
    bool character_file;
    bool pseudo;
  };
  const HandleCase cases[] = {
      {3, true, true},       {7, true, true},    {11, true, true},   {0x1003, true, true},
      {0x50, true, false},   {0x54, true, false}, {0x1f4, false, false}, {3, false, false},
      {0x1, true, false},    {0x2, true, false},
  };
  for (const HandleCase& c : cases) {
    EXPECT_EQ(sys::is_console_pseudo_handle(c.value, c.character_file), c.pseudo)
        << c.value << " " << c.character_file;
  }
}

// How a call that met its limit ended, on both platforms: the race of a
// process that exits just as its limit comes is settled by the process.
TEST(CallEnd, TheProcessSaysWhetherItEndedFirst) {
  struct EndCase {
    const char* name;
    bool limit_came;
    bool exited_first;
    bool output_cut;
    bool past;
  };
  const EndCase cases[] = {
      {"within_the_limit", false, true, false, false},
      {"killed_by_a_signal_within_it", false, false, false, false},
      {"still_running_at_the_limit", true, false, false, true},
      {"exited_as_the_limit_came", true, true, false, false},
      // Its output still held open by a process it left: cut, however it
      // exited.
      {"exited_but_output_held", true, true, true, true},
      {"cut_while_running", true, false, true, true},
  };
  for (const EndCase& c : cases) {
    EXPECT_EQ(sys::past_its_limit(c.limit_came, c.exited_first, c.output_cut), c.past) << c.name;
  }
}

// A query's limit on Windows, from what its threads know without touching
// the output's handle: the watcher ends the call first, then cancels the
// reader's I/O until it stops. Whether the run goes on is the call's own
// status only where the output came whole.
TEST(CallEnd, OutputIsCutOnlyWhereAProcessStillHeldIt) {
  struct OutputCase {
    const char* name;
    bool interpreter_ended;
    sys::OutputAtLimit known;
    bool past;
  };
  // What the threads know: read to the end, a process of the job running,
  // a read cancelled.
  const OutputCase cases[] = {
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
  for (const OutputCase& c : cases) {
    EXPECT_EQ(sys::past_its_limit(true, c.interpreter_ended, sys::output_cut(c.known)), c.past)
        << c.name;
  }
}

// What Windows' own status codes say: its exception codes a crash, the
// loader's an exe not loaded or an entry point missing; Ctrl+C's and any
// other the command's own. On POSIX a crash is a fault's signal as the shell
// reports it, 128 and the signal.
TEST(StatusMeaning, TellsACrashAndTheLoadersRefusalFromAFailure) {
  using sys::StatusMeaning;
  struct CodeCase {
    unsigned code;
    StatusMeaning meaning;
  };
  const CodeCase codes[] = {
      {0xC0000005U, StatusMeaning::crash},                // access violation
      {0xC0000409U, StatusMeaning::crash},                // fail-fast
      {0xC000001DU, StatusMeaning::crash},                // illegal instruction
      {0xC00000FDU, StatusMeaning::crash},                // stack overflow
      {0xC0000374U, StatusMeaning::crash},                // heap corruption
      {0xC0000094U, StatusMeaning::crash},                // integer division by zero
      {0xE06D7363U, StatusMeaning::crash},                // a C++ exception no one caught
      {0xC0000135U, StatusMeaning::not_loaded},           // a DLL not found
      {0xC0000139U, StatusMeaning::entry_point_missing},  // an entry point not found
      {0xC000007BU, StatusMeaning::not_loaded},           // a bad image
      {0xC0000142U, StatusMeaning::not_loaded},           // a DLL's start failed
      {0xC000013AU, StatusMeaning::own},                  // Ctrl+C
      {0U, StatusMeaning::own},
      {1U, StatusMeaning::own},
      {255U, StatusMeaning::own},
      {9009U, StatusMeaning::own},
      {0xFFFFFFFFU, StatusMeaning::own},
  };
  for (const CodeCase& c : codes) {
    EXPECT_EQ(sys::windows_status_meaning(c.code), c.meaning) << std::hex << c.code;
  }
  // Each code once.
  std::set<unsigned> codes_in_table;
  for (const sys::StatusCode& known : sys::windows_status_codes) {
    EXPECT_TRUE(codes_in_table.insert(known.code).second) << std::hex << known.code;
  }
  struct StatusCase {
    int status;
    bool crash;
  };
  const StatusCase statuses[] = {
      {128 + SIGSEGV, true}, {128 + SIGABRT, true}, {128 + SIGILL, true}, {128 + SIGBUS, true},
      {128 + SIGFPE, true},  {128 + SIGINT, false}, {128 + SIGTERM, false}, {128 + SIGKILL, false},
      {SIGSEGV, false},      {0, false},            {1, false},             {127, false},
      {255, false},
  };
  for (const StatusCase& c : statuses) EXPECT_EQ(sys::crashed(c.status), c.crash) << c.status;
}

}  // namespace
