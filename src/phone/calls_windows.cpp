// Calls on Windows: cmd.exe started by the program itself, inside a job
// object, so that a call past its limit is ended with cmd.exe, adb.exe and
// whatever they started. Where a job cannot be had (Windows 7 nests none,
// and a program started inside one cannot make its own), cmd.exe alone is
// ended. Ctrl+C is the console's: it reaches every process on it, the
// program included, as before.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "phone/calls.hpp"

namespace phone::platform {
namespace {

struct Call {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  DWORD limit_ms = 0;
  volatile LONG timed_out = 0;
};

Call query_call;
HANDLE query_watch = nullptr;

// cmd.exe, found as the C runtime's system() finds it.
const char* interpreter() {
  static char path[MAX_PATH];
  const DWORD size = GetEnvironmentVariableA("COMSPEC", path, MAX_PATH);
  if (size > 0 && size < MAX_PATH) return path;
  constexpr char name[] = "\\cmd.exe";
  const UINT folder = GetSystemDirectoryA(path, MAX_PATH - sizeof name);
  if (folder == 0 || folder >= MAX_PATH - sizeof name) return "cmd.exe";
  std::memcpy(path + folder, name, sizeof name);
  return path;
}

// Starts "cmd.exe /c line" suspended, puts it in a job of its own where it
// can, then lets it run. Standard output goes to out where it is not null.
bool start(Call& call, const char* line, HANDLE out, unsigned limit_s) {
  static char command_line[32768];
  constexpr char prefix[] = "cmd.exe /c ";
  const std::size_t length = std::strlen(line);
  if (sizeof prefix + length > sizeof command_line) return false;
  std::memcpy(command_line, prefix, sizeof prefix - 1);
  std::memcpy(command_line + sizeof prefix - 1, line, length + 1);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (out != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION started{};
  if (CreateProcessA(interpreter(), command_line, nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                     nullptr, nullptr, &startup, &started) == 0) {
    return false;
  }
  call.job = CreateJobObjectA(nullptr, nullptr);
  if (call.job != nullptr) {
    // A process that asks to leave the job (a server that must outlive the
    // call) may; everything else stays in it.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(call.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (AssignProcessToJobObject(call.job, started.hProcess) == 0) {
      CloseHandle(call.job);
      call.job = nullptr;
    }
  }
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  call.process = started.hProcess;
  call.limit_ms = limit_s * 1000;
  call.timed_out = 0;
  return true;
}

void end(Call& call) {
  InterlockedExchange(&call.timed_out, 1);
  if (call.job == nullptr || TerminateJobObject(call.job, 1) == 0) {
    TerminateProcess(call.process, 1);
  }
}

// Waits for the call's end, ending it at its limit.
void wait_within_limit(Call& call) {
  if (WaitForSingleObject(call.process, call.limit_ms) == WAIT_TIMEOUT) end(call);
}

DWORD WINAPI watch(LPVOID call) {
  wait_within_limit(*static_cast<Call*>(call));
  return 0;
}

// The call's exit code, or ended where it ran past its limit.
int finish(Call& call) {
  // An ended process is gone at once; the bound only guards against a
  // system that does not end it.
  WaitForSingleObject(call.process, 5000);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(call.process, &code) != 0 && code != STILL_ACTIVE;
  CloseHandle(call.process);
  if (call.job != nullptr) CloseHandle(call.job);
  call.process = nullptr;
  call.job = nullptr;
  if (call.timed_out != 0) return ended;
  return known ? static_cast<int>(code) : -1;
}

}  // namespace

int run_command(const char* line, unsigned limit_s) {
  Call call;
  if (!start(call, line, nullptr, limit_s)) return -1;
  wait_within_limit(call);
  return finish(call);
}

std::FILE* open_query(const char* line, unsigned limit_s) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (CreatePipe(&read_end, &write_end, &inheritable, 0) == 0) return nullptr;
  // Only the call's end of the pipe goes to it.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const bool started = start(query_call, line, write_end, limit_s);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return nullptr;
  }
  // The output is read here; a watcher ends the call at its limit, which
  // closes the pipe and so ends the read. Without a watcher the call cannot
  // be both read and bounded (waiting first would stall a call whose output
  // fills the pipe), so it counts as not started.
  query_watch = CreateThread(nullptr, 0, watch, &query_call, 0, nullptr);
  if (query_watch == nullptr) {
    end(query_call);
    finish(query_call);
    CloseHandle(read_end);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_TEXT);
  std::FILE* output = fd < 0 ? nullptr : _fdopen(fd, "r");
  if (output == nullptr) {
    if (fd < 0) {
      CloseHandle(read_end);
    } else {
      _close(fd);
    }
    close_query(nullptr);
  }
  return output;
}

int close_query(std::FILE* query) {
  if (query != nullptr) std::fclose(query);
  if (query_watch != nullptr) {
    WaitForSingleObject(query_watch, INFINITE);
    CloseHandle(query_watch);
    query_watch = nullptr;
  }
  return finish(query_call);
}

}  // namespace phone::platform
