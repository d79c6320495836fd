#include <filesystem>
#include <fstream>

#include "e2e/target.hpp"

namespace e2e {
namespace {

const auto overwrite = std::filesystem::copy_options::overwrite_existing;
const char* program_file(Program program) {
  return program == Program::restore ? RESTORE_EXE : MIUI_EXE;
}

}  // namespace

Launch prepare(const std::string& dir, const Setup& setup) {
  if (!setup.phone.empty()) {
    std::filesystem::copy_file(FAKE_ADB, dir + "/adb", overwrite);
    std::ofstream(dir + "/phone") << setup.phone;
  }
  std::string cwd = dir;
  if (setup.elsewhere) {
    cwd = dir + "/elsewhere";
    std::filesystem::create_directory(cwd);
  }
  // PATH holds only the test's folder, so the adb that a developer has
  // installed can never answer in place of the fake one.
  return Launch{{program_file(setup.program)}, cwd, {"PATH=" + dir}};
}

std::string console_text(const std::string& text) { return text; }

}  // namespace e2e
