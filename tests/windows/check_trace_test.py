#!/usr/bin/env python3
"""check-trace held to small traces written here, each with its verdict."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-trace")


def trace(*lines):
    return "".join(line + "\n" for line in lines)


# Lines as Wine 8 writes them with WINEDEBUG=+pid,+relay: process:thread.
READ = "0108:010c:Call KERNEL32.ReadFile(00000018,00c93480,00001000,00217278,00000000) ret=22829de10"
READ_RETURNS = "0108:010c:Ret  KERNEL32.ReadFile() retval=00000001 ret=22829de10"
PEEK = "0108:0128:Call KERNEL32.PeekNamedPipe(00000018,00000000,00000000,00000000,012afd8c,00000000) ret=140004232"
PEEK_RETURNS = "0108:0128:Ret  KERNEL32.PeekNamedPipe() retval=00000001 ret=140004232"

# How each fault's words end: a call behind a pending synchronous one, and a
# synchronous one whose line comes after another thread's pending call.
HELD = ": Windows holds the call until it returns"
EITHER = ": Windows holds whichever reaches the pipe second until the other returns"

# Each row: a name, the trace, and the faults' words (empty: clean).
ROWS = [
    (
        "a_peek_behind_a_pending_read",
        trace(READ, PEEK, PEEK_RETURNS, READ_RETURNS),
        ["line 2: process 0108: thread 0128 calls PeekNamedPipe on handle 0x18 while thread 010c's "
         "synchronous ReadFile on it (line 1) is pending" + HELD],
    ),
    (
        "the_same_peek_after_the_read_returned",
        trace(READ, READ_RETURNS, PEEK, PEEK_RETURNS),
        [],
    ),
    (
        "two_threads_on_two_pipes",
        trace(
            READ,
            "0108:0128:Call KERNEL32.PeekNamedPipe(00000020,00000000,00000000,00000000,012afd8c,00000000) ret=1",
            "0108:0128:Ret  KERNEL32.PeekNamedPipe() retval=00000001 ret=1",
            READ_RETURNS,
        ),
        [],
    ),
    (
        "a_close_of_the_pipe_behind_a_pending_read",
        trace(
            READ,
            "0108:0128:Call KERNEL32.CloseHandle(00000018) ret=140004705",
            "0108:0128:Ret  KERNEL32.CloseHandle() retval=00000001 ret=140004705",
            READ_RETURNS,
        ),
        ["line 2: process 0108: thread 0128 calls CloseHandle on handle 0x18 while thread 010c's "
         "synchronous ReadFile on it (line 1) is pending" + HELD],
    ),
    (
        "a_console_read_while_another_thread_sets_its_mode",
        trace(
            "0108:010c:Call KERNEL32.GetConsoleMode(00000008,0021f7f0) ret=1400038d5",
            "0108:010c:Ret  KERNEL32.GetConsoleMode() retval=00000001 ret=1400038d5",
            "0108:010c:Call KERNEL32.ReadFile(00000008,00c93480,00001000,00217278,00000000) ret=22829de10",
            "0108:0128:Call KERNEL32.SetConsoleMode(00000008,000001b7) ret=140004232",
            "0108:0128:Ret  KERNEL32.SetConsoleMode() retval=00000001 ret=140004232",
            "0108:010c:Ret  KERNEL32.ReadFile() retval=00000001 ret=22829de10",
        ),
        [],
    ),
    (
        # The console is known only by the mode read after the fact.
        "a_console_known_by_a_later_mode",
        trace(
            "0108:010c:Call KERNEL32.ReadFile(00000008,00c93480,00001000,00217278,00000000) ret=22829de10",
            "0108:0128:Call KERNEL32.SetConsoleMode(00000008,000001b7) ret=140004232",
            "0108:0128:Ret  KERNEL32.SetConsoleMode() retval=00000001 ret=140004232",
            "0108:010c:Ret  KERNEL32.ReadFile() retval=00000001 ret=22829de10",
            "0108:0128:Call KERNEL32.GetConsoleMode(00000008,0021f7f0) ret=1400038d5",
            "0108:0128:Ret  KERNEL32.GetConsoleMode() retval=00000001 ret=1400038d5",
        ),
        [],
    ),
    (
        # A mode that could not be read says the handle is no console's.
        "a_pipe_whose_mode_could_not_be_read",
        trace(
            "0108:0128:Call KERNEL32.GetConsoleMode(00000018,0021f7f0) ret=1400038d5",
            "0108:0128:Ret  KERNEL32.GetConsoleMode() retval=00000000 ret=1400038d5",
            READ,
            PEEK,
            PEEK_RETURNS,
            READ_RETURNS,
        ),
        ["line 4: process 0108: thread 0128 calls PeekNamedPipe on handle 0x18 while thread 010c's "
         "synchronous ReadFile on it (line 3) is pending" + HELD],
    ),
    (
        "the_same_calls_in_two_processes",
        trace(
            READ,
            "0200:0128:Call KERNEL32.PeekNamedPipe(00000018,00000000,00000000,00000000,012afd8c,00000000) ret=1",
            "0200:0128:Ret  KERNEL32.PeekNamedPipe() retval=00000001 ret=1",
            READ_RETURNS,
        ),
        [],
    ),
    (
        "an_overlapped_read",
        trace(
            "0108:010c:Call KERNEL32.ReadFile(00000018,00c93480,00001000,00000000,0021f6d0) ret=22829de10",
            PEEK,
            PEEK_RETURNS,
            "0108:010c:Ret  KERNEL32.ReadFile() retval=00000000 ret=22829de10",
        ),
        [],
    ),
    (
        "a_write_behind_a_pending_write",
        trace(
            "0108:010c:Call KERNELBASE.WriteFile(0000000c,0021eb30,00000042,0021eb2c,00000000) ret=1",
            "0108:0128:Call kernelbase.GetFileType(0000000c) ret=2",
            "0108:0128:Ret  kernelbase.GetFileType() retval=00000003 ret=2",
            "0108:010c:Ret  KERNELBASE.WriteFile() retval=00000001 ret=1",
        ),
        ["line 2: process 0108: thread 0128 calls GetFileType on handle 0xc while thread 010c's "
         "synchronous WriteFile on it (line 1) is pending" + HELD],
    ),
    (
        # A full trace: KERNEL32 calls KERNELBASE, which calls ntdll, amid
        # other calls whose arguments hold strings; one fault, once.
        "a_full_trace",
        trace(
            "0108:010c:trace:relay:load_list L\"RelayExclude\" = L\"ntdll.RtlEnterCriticalSection\"",
            "0108:010c:Call PE DLL (proc=0000000170068C10,module=0000000170000000 L\"ntdll.dll\","
            "reason=PROCESS_ATTACH,res=000000000021FB00)",
            "0108:010c:Call KERNEL32.ReadFile(0000000000000018,0000000000c93480,0000000000001000,"
            "0000000000217278,0000000000000000) ret=22829de10",
            "0108:010c:Call KERNELBASE.ReadFile(0000000000000018,0000000000c93480,0000000000001000,"
            "0000000000217278,0000000000000000) ret=7b012345",
            "0108:010c:Call ntdll.NtReadFile(00000018,00000000,00000000,00000000,0021f6a0,00c93480,00001000,"
            "00000000,00000000) ret=7b012345",
            "0108:0128:Call KERNEL32.CreateFileW(0021f000 L\"C:\\\\a (b).txt\",80000000,00000001,00000000,"
            "00000003,00000080,00000000) ret=140001000",
            "0108:0128:Ret  KERNEL32.CreateFileW() retval=00000040 ret=140001000",
            "0108:0128:Call KERNEL32.GetFileType(00000018) ret=140001010",
            "0108:0128:Call KERNELBASE.GetFileType(00000018) ret=7b600010",
            "0108:0128:Call ntdll.NtQueryVolumeInformationFile(00000018,0021f000,0021f010,00000008,00000004) "
            "ret=7b000010",
            "0108:0128:Ret  ntdll.NtQueryVolumeInformationFile() retval=00000000 ret=7b000010",
            "0108:0128:Ret  KERNELBASE.GetFileType() retval=00000003 ret=7b600010",
            "0108:0128:Ret  KERNEL32.GetFileType() retval=00000003 ret=140001010",
            "0108:010c:Ret  ntdll.NtReadFile() retval=00000000 ret=7b012345",
            "0108:010c:Ret  KERNELBASE.ReadFile() retval=00000001 ret=7b012345",
            "0108:010c:Ret  KERNEL32.ReadFile() retval=00000001 ret=22829de10",
        ),
        ["line 8: process 0108: thread 0128 calls GetFileType on handle 0x18 while thread 010c's "
         "synchronous ReadFile on it (line 3) is pending" + HELD],
    ),
    (
        # A process ended with a read pending; a later one gets its id and
        # the same handle's value.
        "a_process_id_taken_again",
        trace(
            READ,
            "0108:0110:trace:relay:load_list L\"RelayInclude\" = L\"CloseHandle;ReadFile\"",
            "0108:0110:trace:loaddll:build_module Loaded L\"C:\\\\windows\\\\system32\\\\cmd.exe\" at "
            "0000000140000000: builtin",
            "0108:0114:Call KERNEL32.CloseHandle(00000018) ret=1",
            "0108:0114:Ret  KERNEL32.CloseHandle() retval=00000001 ret=1",
        ),
        [],
    ),
    (
        # The handle's value closed and opened again as a console's: the
        # console's mode says nothing of the pipe it was before.
        "a_handle_closed_and_taken_by_a_console",
        trace(
            "0108:0110:trace:loaddll:build_module Loaded L\"Z:\\\\tmp\\\\miui-optimiser.exe\" at "
            "0000000140000000: native",
            READ,
            PEEK,
            PEEK_RETURNS,
            READ_RETURNS,
            "0108:010c:Call KERNEL32.CloseHandle(00000018) ret=1",
            "0108:010c:Ret  KERNEL32.CloseHandle() retval=00000001 ret=1",
            "0108:010c:Call KERNEL32.GetConsoleMode(00000018,0021f7f0) ret=1400038d5",
            "0108:010c:Ret  KERNEL32.GetConsoleMode() retval=00000001 ret=1400038d5",
        ),
        ["line 3: process 0108 (miui-optimiser.exe): thread 0128 calls PeekNamedPipe on handle 0x18 "
         "while thread 010c's synchronous ReadFile on it (line 2) is pending" + HELD],
    ),
    (
        # Wine prints the peek first; on Windows the read may reach the pipe
        # first all the same, and hold the peek.
        "a_read_whose_line_follows_a_pending_peek",
        trace(PEEK, READ, READ_RETURNS, PEEK_RETURNS),
        ["line 2: process 0108: thread 010c calls synchronous ReadFile on handle 0x18 while thread 0128's "
         "PeekNamedPipe on it (line 1) is pending" + EITHER],
    ),
    (
        "a_write_whose_line_follows_a_pending_close",
        trace(
            "0108:0128:Call KERNEL32.CloseHandle(0000000c) ret=140004705",
            "0108:010c:Call KERNELBASE.WriteFile(0000000c,0021eb30,00000042,0021eb2c,00000000) ret=1",
            "0108:0128:Ret  KERNEL32.CloseHandle() retval=00000001 ret=140004705",
            "0108:010c:Ret  KERNELBASE.WriteFile() retval=00000000 ret=1",
        ),
        ["line 2: process 0108: thread 010c calls synchronous WriteFile on handle 0xc while thread 0128's "
         "CloseHandle on it (line 1) is pending" + EITHER],
    ),
    (
        "an_overlapped_read_whose_line_follows_a_pending_peek",
        trace(
            PEEK,
            "0108:010c:Call KERNEL32.ReadFile(00000018,00c93480,00001000,00000000,0021f6d0) ret=22829de10",
            "0108:010c:Ret  KERNEL32.ReadFile() retval=00000000 ret=22829de10",
            PEEK_RETURNS,
        ),
        [],
    ),
    (
        "a_read_after_the_peek_returned",
        trace(PEEK, PEEK_RETURNS, READ, READ_RETURNS),
        [],
    ),
]

# Traces that prove nothing, each with the programs named and whether the
# check must refuse it: no call read, or none of a program named.
PROGRAM_STARTS = trace(
    "0108:0110:trace:loaddll:build_module Loaded L\"Z:\\\\tmp\\\\miui-optimiser.exe\" at 0000000140000000: native",
    READ,
    READ_RETURNS,
)
PROOF_ROWS = [
    ("an_empty_file", "", [], True),
    ("no_relay_line", trace("0108:0110:trace:loaddll:build_module Loaded L\"C:\\\\windows\\\\system32\\\\"
                            "cmd.exe\" at 0000000140000000: builtin", "wine: something else"), [], True),
    ("calls_of_an_unnamed_process", trace(READ, READ_RETURNS), [], False),
    ("calls_of_the_program", PROGRAM_STARTS, ["miui-optimiser.exe"], False),
    ("calls_of_the_program_in_another_case", PROGRAM_STARTS, ["MIUI-Optimiser.EXE"], False),
    ("calls_of_another_program_only", PROGRAM_STARTS, ["miui-restore.exe"], True),
    ("one_of_two_programs_missing", PROGRAM_STARTS, ["miui-optimiser.exe", "miui-restore.exe"], True),
    ("the_program_loaded_and_no_call", trace(PROGRAM_STARTS.splitlines()[0]), ["miui-optimiser.exe"], True),
]


# With --no-crash-dialog: the program's error mode, each row with the
# checker's words (empty: clean).
ERROR_MODE_ROWS = [
    ("no_dialogs", "0108:010c:Call KERNEL32.SetErrorMode(00008003) ret=1400010a0", []),
    ("in_kernelbase", "0108:010c:Call KERNELBASE.SetErrorMode(00000003) ret=1400010a0", []),
    (
        "the_crash_dialog_left_on",
        "0108:010c:Call KERNEL32.SetErrorMode(00008001) ret=1400010a0",
        ["process 0108 (miui-optimiser.exe): its error mode 0x8001 lacks SEM_FAILCRITICALERRORS or "
         "SEM_NOGPFAULTERRORBOX: Windows' crash dialog would hold a crashed process until the user closed it"],
    ),
    (
        "no_mode_set",
        None,
        ["process 0108 (miui-optimiser.exe): sets no error mode: Windows' crash dialog would hold a crashed "
         "process until the user closed it"],
    ),
]


def run_checker(*arguments):
    return subprocess.run(
        [sys.executable, CHECKER, *arguments], capture_output=True, text=True, check=False
    )


class CheckTrace(unittest.TestCase):
    def test_names_each_call_windows_would_hold(self):
        for name, text, faults in ROWS:
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".trace") as file:
                file.write(text)
                file.flush()
                result = run_checker(file.name)
                self.assertEqual(result.returncode, 1 if faults else 0, result.stdout + result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), len(faults), result.stdout)
                for line, fault in zip(lines, faults):
                    self.assertEqual(line, file.name + ": " + fault)

    def test_refuses_a_trace_that_proves_nothing(self):
        for name, text, programs, refused in PROOF_ROWS:
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".trace") as file:
                file.write(text)
                file.flush()
                arguments = [word for program in programs for word in ("--program", program)]
                result = run_checker(*arguments, file.name)
                self.assertEqual(result.returncode, 2 if refused else 0, result.stdout + result.stderr)
                if refused:
                    self.assertIn("nothing was checked", result.stderr)

    def test_holds_the_program_to_an_error_mode_without_dialogs(self):
        for name, mode_line, faults in ERROR_MODE_ROWS:
            lines = PROGRAM_STARTS.splitlines()
            text = trace(lines[0], *([mode_line] if mode_line else []), *lines[1:])
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".trace") as file:
                file.write(text)
                file.flush()
                # The options in either order.
                for options in (("--no-crash-dialog", "--program", "miui-optimiser.exe"),
                                ("--program", "miui-optimiser.exe", "--no-crash-dialog")):
                    result = run_checker(*options, file.name)
                    self.assertEqual(result.returncode, 1 if faults else 0, result.stdout + result.stderr)
                    self.assertEqual(result.stdout.splitlines(), [file.name + ": " + fault for fault in faults])

    def test_lists_the_calls_it_reads_for_the_prefix(self):
        result = run_checker("--relay-include")
        self.assertEqual(result.returncode, 0)
        calls = result.stdout.strip().split(";")
        for call in ("ReadFile", "WriteFile", "PeekNamedPipe", "GetFileType", "CloseHandle", "GetConsoleMode",
                     "SetErrorMode"):
            self.assertIn(call, calls)

    def test_says_how_it_is_used(self):
        for arguments in ((), ("--no-such-option",), ("/nonexistent/trace",), ("--program", "a.exe"),
                          ("--program", "a.exe", "/nonexistent/trace"), ("--no-crash-dialog",),
                          ("--program", "a.exe", "--no-crash-dialog")):
            with self.subTest(arguments):
                result = run_checker(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertNotEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
