#include <filesystem>
#include <fstream>

#include "e2e/target.hpp"

namespace e2e {

std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

const char* program_file(const Setup& setup) {
  if (setup.build == Build::shipped) {
    return setup.program == Program::restore ? RESTORE_EXE : MIUI_EXE;
  }
  return setup.program == Program::restore ? RESTORE_TWIN : MIUI_TWIN;
}

std::string lay_out_phone(const std::string& dir, const Setup& setup, const std::string& adb_name) {
  if (!setup.phone.empty()) {
#ifdef BROKEN_ADB
    const char* const adb = setup.broken_adb ? BROKEN_ADB : FAKE_ADB;
#else
    const char* const adb = FAKE_ADB;
#endif
    std::filesystem::copy_file(adb, dir + "/" + adb_name,
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/phone") << setup.phone;
  }
  // A double-click starts a program in its own folder; a shortcut or a
  // terminal may start it anywhere.
  if (!setup.elsewhere) return dir;
  const std::string elsewhere = dir + "/elsewhere";
  std::filesystem::create_directory(elsewhere);
  if (setup.decoy_adb) {
    std::filesystem::copy_file(FAKE_ADB, elsewhere + "/" + adb_name);
    std::ofstream(elsewhere + "/phone") << setup.phone;
  }
  return elsewhere;
}

}  // namespace e2e
