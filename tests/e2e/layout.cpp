#include <filesystem>
#include <fstream>

#include "e2e/target.hpp"

namespace e2e {

const char* program_file(const Setup& setup) {
  if (setup.build == Build::shipped) {
    return setup.program == Program::restore ? RESTORE_EXE : MIUI_EXE;
  }
  return setup.program == Program::restore ? RESTORE_TWIN : MIUI_TWIN;
}

std::string lay_out_phone(const std::string& dir, const Setup& setup, const std::string& adb_name) {
  if (!setup.phone.empty()) {
    std::filesystem::copy_file(FAKE_ADB, dir + "/" + adb_name,
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/phone") << setup.phone;
  }
  // A double-click starts a program in its own folder; a shortcut or a
  // terminal may start it anywhere.
  if (!setup.elsewhere) return dir;
  const std::string elsewhere = dir + "/elsewhere";
  std::filesystem::create_directory(elsewhere);
  return elsewhere;
}

}  // namespace e2e
