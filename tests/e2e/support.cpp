#include "e2e/support.hpp"

#include <iconv.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace e2e {

std::string to_gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK in iconv");
  std::string in = utf8;
  std::string out(in.size() * 2 + 16, '\0');
  char* in_p = in.data();
  char* out_p = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const std::size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible to GBK");
  out.resize(out.size() - out_left);
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

namespace {

// A file of /proc, whose process may end while it is read: what could be
// read of it, without the error a stream would throw.
std::string read_gone_or_not(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// The processes running from the folder now. The fake adb is started by the
// shell by its name alone, so its file tells where it is from; under Wine
// its command line does.
std::vector<std::string> running_from(const std::string& dir) {
  const std::string folder = std::filesystem::path(dir).filename().string();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string cmdline = read_gone_or_not(entry.path().string() + "/cmdline");
    std::error_code unreadable;
    const std::string exe = std::filesystem::read_symlink(entry.path() / "exe", unreadable).string();
    if (cmdline.find(folder) != std::string::npos || exe.find(folder) != std::string::npos) {
      left.push_back(exe + " " + cmdline);
    }
  }
  return left;
}

}  // namespace

std::vector<std::string> left_running(const std::string& dir) {
  std::vector<std::string> left = running_from(dir);
  for (int i = 0; i < 30 && !left.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = running_from(dir);
  }
  return left;
}

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path() / "miui-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() { std::filesystem::remove_all(path_); }

}  // namespace e2e
