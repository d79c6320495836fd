// Starts a Windows program for the exe's cases under Wine, as Wine itself
// would start it, but with the program's standard error apart from Wine's
// own. Wine writes its trace on the Unix standard error of each process,
// which for the process Wine starts first is that program's standard error
// as well: so Wine starts this launcher, whose Unix standard error takes the
// trace, and the program's standard error is what the test hands on Unix
// descriptor 3, or the console itself where there is one.
//
//   launch.exe [--set NAME=VALUE] COMMAND LINE
//
// --set gives the program a variable that Wine would otherwise set itself
// (COMSPEC). The command line runs as written, the program found beside this
// launcher first, as CreateProcess finds it; the launcher ends as it ends.
#include <windows.h>

#include <cwchar>

namespace {

// ntdll's own, in Wine alone: a handle for one of the process's Unix
// descriptors.
using DescriptorToHandle = LONG(CDECL*)(int descriptor, unsigned access, unsigned attributes, HANDLE* handle);
constexpr unsigned inheritable = 0x2;  // OBJ_INHERIT
constexpr int handed_on_errors = 3;

// The command line past its first words, as CreateProcess splits them: at
// white space outside double quotes.
const wchar_t* past_words(const wchar_t* line, int words) {
  const auto skip_space = [&line] {
    while (*line == L' ' || *line == L'\t') ++line;
  };
  for (int i = 0; i < words; ++i) {
    skip_space();
    for (bool quoted = false; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
      if (*line == L'"') quoted = !quoted;
    }
  }
  skip_space();
  return line;
}

// The program's standard error: on a console the console, as a console
// program started there has it; otherwise what the test hands on.
HANDLE program_errors() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode) != 0) return output;
  const auto to_handle = reinterpret_cast<DescriptorToHandle>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_server_fd_to_handle")));
  HANDLE errors = nullptr;
  if (to_handle == nullptr ||
      to_handle(handed_on_errors, GENERIC_WRITE | SYNCHRONIZE, inheritable, &errors) != 0) {
    return nullptr;
  }
  return errors;
}

}  // namespace

int main() {
  const wchar_t* const line = GetCommandLineW();
  const wchar_t* command = past_words(line, 1);
  if (std::wcsncmp(command, L"--set ", 6) == 0) {
    // The entry is one word, NAME=VALUE, without quotes.
    static wchar_t entry[32768];
    const wchar_t* const start = past_words(command, 1);
    const std::size_t length = static_cast<std::size_t>(past_words(start, 1) - start);
    if (length >= sizeof entry / sizeof entry[0]) return 125;
    std::wmemcpy(entry, start, length);
    std::size_t end = length;
    while (end > 0 && (entry[end - 1] == L' ' || entry[end - 1] == L'\t')) --end;
    entry[end] = L'\0';
    wchar_t* const equals = std::wcschr(entry, L'=');
    if (equals == nullptr) return 125;
    *equals = L'\0';
    SetEnvironmentVariableW(entry, equals + 1);
    command = past_words(command, 2);
  }
  static wchar_t command_line[32768];
  if (std::wcslen(command) >= sizeof command_line / sizeof command_line[0]) return 125;
  std::wcscpy(command_line, command);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = program_errors();
  // Wine's trace stays the launcher's: the program holds no handle to it.
  SetHandleInformation(GetStdHandle(STD_ERROR_HANDLE), HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started) == 0) {
    return 127;
  }
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(started.hProcess, &code);
  return static_cast<int>(code);
}
