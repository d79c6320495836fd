// What differs between the platforms the program is tested on: how it is
// started, how the fake adb is made, and how line ends look on the console.
#pragma once

#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace e2e {

enum class FakeAdb {
  missing,       // no adb anywhere the command interpreter looks
  succeeds,      // every call exits 0
  fails,         // every call exits 1
  fails_on_one,  // only the call that names com.xiaomi.ab exits 1
};

// Lays out dir as a user would have it (the fake adb findable, or not) and
// says how to start the program there.
Launch prepare(const std::string& dir, FakeAdb adb);

// The arguments of each call the fake adb received, in order, one per line.
std::vector<std::string> adb_calls(const std::string& dir);

// Output and input text with the platform's console line ends.
std::string console_text(const std::string& text);

}  // namespace e2e
