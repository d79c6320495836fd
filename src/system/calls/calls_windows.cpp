// Calls on Windows: cmd.exe started by the program itself, inside a job
// object, so that a call past its limit is ended with cmd.exe, adb.exe and
// whatever they started. Where a job cannot be had (Windows 7 nests none,
// and a program started inside one cannot make its own), cmd.exe alone is
// ended. Ctrl+C is the console's: it reaches every process on it, the
// program included, as before.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "system/calls/calls.hpp"
#include "system/calls/calls_rules.hpp"
#include "system/calls/pass_on.hpp"
#include "system/console/console_mode.hpp"
#include "system/windows/handle.hpp"

namespace sys {

struct Call {
  Handle process;
  Handle job;
  Handle watcher;    // ends a query at its limit while its output is read
  Handle reader_stopped;  // set once the reader no longer reads the output
  Handle reader;     // the thread that reads it
  unsigned limit_ms;
  volatile long timed_out;     // its limit came
  volatile long exited_first;  // its process had exited by itself by then
  volatile long read_to_end;   // its output had been read to the end by then
  volatile long job_running;   // a process of its job still ran then
};

namespace {

// The query now running: one at a time.
Call running_query{};

// The system's own cmd.exe, for a COMSPEC that names none that starts (one
// left unexpanded, say).
const char* system_interpreter() {
  static char path[MAX_PATH];
  constexpr char name[] = "\\cmd.exe";
  const UINT folder = GetSystemDirectoryA(path, MAX_PATH - sizeof name);
  if (folder == 0 || folder >= MAX_PATH - sizeof name) return nullptr;
  std::memcpy(path + folder, name, sizeof name);
  return path;
}

// COMSPEC, as the C runtime's system() finds cmd.exe.
const char* user_interpreter() {
  static char path[MAX_PATH];
  const DWORD size = GetEnvironmentVariableA("COMSPEC", path, MAX_PATH);
  return size > 0 && size < MAX_PATH ? path : nullptr;
}

// Every handle the call may inherit: its standard handles, where they can be
// inherited, and nothing else the program holds.
struct Inherited {
  HANDLE handles[3];
  DWORD count;
};

void add(Inherited& inherited, HANDLE handle) {
  DWORD flags = 0;
  // Windows 7's console handles are pseudo-handles, which CreateProcess
  // refuses in a handle list; the console reaches the call all the same.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      is_console_pseudo_handle(reinterpret_cast<std::uintptr_t>(handle),
                               GetFileType(handle) == FILE_TYPE_CHAR) ||
      GetHandleInformation(handle, &flags) == 0 || (flags & HANDLE_FLAG_INHERIT) == 0) {
    return;
  }
  for (DWORD i = 0; i < inherited.count; ++i) {
    if (inherited.handles[i] == handle) return;
  }
  inherited.handles[inherited.count++] = handle;
}

bool create(const char* interpreter, char* command_line, STARTUPINFOEXA& startup,
            PROCESS_INFORMATION& started) {
  if (interpreter == nullptr) return false;
  const auto attempt = [&] {
    const DWORD flags =
        CREATE_SUSPENDED | (startup.lpAttributeList != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
    return CreateProcessA(interpreter, command_line, nullptr, nullptr, TRUE, flags, nullptr,
                          nullptr, &startup.StartupInfo, &started) != 0;
  };
  if (attempt()) return true;
  // A list the system still refuses: the program holds no inheritable handle
  // but those the list names, so without it the call inherits the same.
  if (startup.lpAttributeList == nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return false;
  DeleteProcThreadAttributeList(startup.lpAttributeList);
  startup.lpAttributeList = nullptr;
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  return attempt();
}

// Starts "cmd.exe /d /c line" suspended, puts it in a job of its own where
// it can, then lets it run. /d: no AutoRun command of the user's runs first.
// Standard output goes to out where it is not null, and then the call
// inherits its standard handles alone.
bool start(Call& call, const char* line, HANDLE out, unsigned limit_s) {
  static char command_line[32768];
  constexpr char prefix[] = "cmd.exe /d /c ";
  const std::size_t length = std::strlen(line);
  if (sizeof prefix + length > sizeof command_line) return false;
  std::memcpy(command_line, prefix, sizeof prefix - 1);
  std::memcpy(command_line + sizeof prefix - 1, line, length + 1);

  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  alignas(8) static unsigned char attributes[256];
  Inherited inherited{{}, 0};
  if (out != nullptr) {
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    add(inherited, out);
    add(inherited, startup.StartupInfo.hStdInput);
    add(inherited, startup.StartupInfo.hStdError);
    SIZE_T size = sizeof attributes;
    auto* const list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes);
    if (InitializeProcThreadAttributeList(list, 1, 0, &size) != 0) {
      if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.handles,
                                    inherited.count * sizeof(HANDLE), nullptr, nullptr) != 0) {
        startup.lpAttributeList = list;
      } else {
        DeleteProcThreadAttributeList(list);
      }
    }
  }
  PROCESS_INFORMATION started{};
  const bool created = create(user_interpreter(), command_line, startup, started) ||
                       create(system_interpreter(), command_line, startup, started);
  if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!created) return false;
  call.process.reset(started.hProcess);
  const Handle thread(started.hThread);
  call.job.reset(CreateJobObjectA(nullptr, nullptr));
  if (call.job.held()) {
    // A process that asks to leave the job (a server that must outlive the
    // call) may; everything else stays in it. One that crashes ends at
    // once, with its exception code, whatever its own error mode asks.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_BREAKAWAY_OK | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    SetInformationJobObject(call.job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (AssignProcessToJobObject(call.job.get(), call.process.get()) == 0) call.job.reset();
  }
  ResumeThread(thread.get());
  call.limit_ms = limit_s * 1000;
  call.timed_out = 0;
  call.exited_first = 0;
  call.read_to_end = 0;
  call.job_running = 0;
  return true;
}

// Whether a process of the call's job still runs: one that outlived cmd.exe
// may hold the call's output. Without a job nothing tells.
bool job_running(const Call& call) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  return call.job.held() &&
         QueryInformationJobObject(call.job.get(), JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr) != 0 &&
         accounting.ActiveProcesses > 0;
}

// Ends whatever of the call still runs. A process that had ended by itself
// when the limit came is judged by its own status, as its output, where it is
// read, is by whether a process still held it.
void end(Call& call) {
  if (WaitForSingleObject(call.process.get(), 0) == WAIT_OBJECT_0) InterlockedExchange(&call.exited_first, 1);
  if (job_running(call)) InterlockedExchange(&call.job_running, 1);
  InterlockedExchange(&call.timed_out, 1);
  if (!call.job.held() || TerminateJobObject(call.job.get(), 1) == 0) {
    TerminateProcess(call.process.get(), 1);
  }
}

// Waits until all the objects are signalled; true where the limit came
// first. While the console holds a selection, whatever writes to it is held
// there, adb included: the limit counts afresh once the selection ends.
bool past_limit(const Call& call, const HANDLE* objects, DWORD count) {
  for (;;) {
    if (WaitForMultipleObjects(count, objects, TRUE, call.limit_ms) != WAIT_TIMEOUT) return false;
    if (!console_selection_held()) break;
    while (console_selection_held()) {
      if (WaitForMultipleObjects(count, objects, TRUE, 250) != WAIT_TIMEOUT) return false;
    }
  }
  // What ended just as the limit came is over, not past it.
  return WaitForMultipleObjects(count, objects, TRUE, 0) == WAIT_TIMEOUT;
}

// A query's watcher: the call must both end and have its output read to the
// end within the limit. It makes no call on the output's handle: the handle
// is synchronous, so Windows would hold any call on it until the reader's
// pending read returns, which waits for adb. At the limit the call is ended first;
// then the reader's I/O, wherever it stands, is cancelled until the reader
// says it has stopped, as a process that left the job may still hold the
// pipe open. The reader tells a cancelled read by the error it met.
DWORD WINAPI watch(LPVOID argument) {
  Call& call = *static_cast<Call*>(argument);
  const HANDLE objects[] = {call.process.get(), call.reader_stopped.get()};
  if (past_limit(call, objects, 2)) {
    if (WaitForSingleObject(call.reader_stopped.get(), 0) == WAIT_OBJECT_0) {
      InterlockedExchange(&call.read_to_end, 1);
    }
    end(call);
  }
  while (WaitForSingleObject(call.reader_stopped.get(), 0) == WAIT_TIMEOUT) {
    CancelSynchronousIo(call.reader.get());
    WaitForSingleObject(call.reader_stopped.get(), 50);
  }
  return 0;
}

// How the call ended; read_cancelled: a read of its output failed, as one
// the watcher cancelled does.
Outcome finish(Call& call, bool read_cancelled) {
  // An ended process is gone at once; the bound only guards against a
  // system that does not end it. Whether it ended is the process's own
  // signal, never its exit code: 259, STILL_ACTIVE's value, is a status too.
  const bool ended = WaitForSingleObject(call.process.get(), 5000) == WAIT_OBJECT_0;
  DWORD code = 0;
  const bool status_known = ended && GetExitCodeProcess(call.process.get(), &code) != 0;
  call.process.reset();
  call.job.reset();
  call.reader_stopped.reset();
  call.reader.reset();
  const bool limit_came = call.timed_out != 0;
  const bool cut = limit_came && output_cut({.read_to_end = call.read_to_end != 0,
                                             .job_running = call.job_running != 0,
                                             .read_cancelled = read_cancelled});
  if (!status_known || past_its_limit(limit_came, call.exited_first != 0, cut)) {
    return {End::past_limit, 0};
  }
  return {End::exited, static_cast<int>(code)};
}

}  // namespace

// The bytes past the runtime's text mode, which would add a CR to every line
// end: to the console or the pipe as the command itself would have written
// them.
void pass_on(const char* bytes, std::size_t size) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  for (std::size_t at = 0; at < size; at += written) {
    written = 0;
    if (WriteFile(out, bytes + at, static_cast<DWORD>(size - at), &written, nullptr) != 0) {
      if (written == 0) return;
      continue;
    }
    // A call's limit cancels this thread's I/O, whichever it is: a write to
    // a console that a selection holds is written again, not lost.
    if (GetLastError() != ERROR_OPERATION_ABORTED) return;
  }
}

Outcome run_command(const char* line, unsigned limit_s) {
  keep_quick_edit_off();
  Call call{};
  if (!start(call, line, nullptr, limit_s)) return {End::not_started, 0};
  const HANDLE objects[] = {call.process.get()};
  if (past_limit(call, objects, 1)) end(call);
  return finish(call, false);
}

void open_query(const char* line, unsigned limit_s, Query& query, bool as_bytes) {
  keep_quick_edit_off();
  query.output = nullptr;
  query.call = &running_query;
  query.unstarted = End::not_started;
  Call& call = running_query;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (CreatePipe(&read_end, &write_end, &inheritable, 0) == 0) return;
  Handle output(read_end);
  // Only the call's end of the pipe goes to it.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  Handle input(write_end);
  const bool started = start(call, line, write_end, limit_s);
  // The call has its own copy: the pipe ends when the call's writers go.
  input.reset();
  // The watcher cancels this thread's read at the limit.
  call.reader_stopped.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE reader = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &reader,
                  THREAD_TERMINATE, FALSE, 0);
  call.reader.reset(reader);
  // Without a watcher the call cannot be both read and bounded (waiting
  // first would stall a call whose output fills the pipe), so it counts as
  // not started.
  if (started && call.reader_stopped.held() && call.reader.held()) {
    call.watcher.reset(CreateThread(nullptr, 0, watch, &call, 0, nullptr));
  }
  if (!call.watcher.held()) {
    if (started) {
      end(call);
      finish(call, false);
    }
    call.reader_stopped.reset();
    call.reader.reset();
    return;
  }
  // From here the runtime owns the pipe's handle, and closes it.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | (as_bytes ? _O_BINARY : _O_TEXT));
  if (fd >= 0) output.release();
  query.output = fd < 0 ? nullptr : _fdopen(fd, "r");
  if (query.output == nullptr) {
    if (fd >= 0) _close(fd);
    output.reset();
    sys::close_query(query);
  }
}

Outcome close_query(Query& query) {
  Call& call = *query.call;
  // The read has stopped: the output was read to its end, or the watcher
  // cancelled it.
  SetEvent(call.reader_stopped.get());
  WaitForSingleObject(call.watcher.get(), INFINITE);
  call.watcher.reset();
  bool read_cancelled = false;
  if (query.output != nullptr) {
    // The runtime ends the output at a failed read, and marks the stream so;
    // a broken pipe is the output's plain end.
    read_cancelled = std::ferror(query.output) != 0;
    std::fclose(query.output);
  }
  query.output = nullptr;
  return finish(call, read_cancelled);
}

}  // namespace sys
