// What a row expects of a run: the output byte for byte, the calls adb
// gets in order, and the fake phone's state read back.
#pragma once

#include <string>
#include <vector>

#include "e2e/scenario.hpp"

namespace e2e {

// Puts with in place of mark in text; a missing mark fails the case unless
// it is not required.
void replace(std::string& text, const std::string& mark, const std::string& with, bool required = true);

// The model writes its state in an order of its own.
std::vector<std::string> sorted_lines(const std::string& text);

// Whether the row's adb is one Windows' loader refuses: it writes and logs
// nothing.
bool cannot_load(const Scenario& s);

// How many calls the model's adb answers before a misbehaviour ("hang_after",
// "hold_after"); -1: it never misbehaves so.
int misbehaves_after(const std::string& state, const std::string& word);
int hangs_after(const std::string& state);
int holds_after(const std::string& state);

// Each call adb should see for the commands and the state queries, in the
// order of the program's lists.
extern const std::vector<std::string> optimiser_commands;
std::vector<std::string> restore_commands();
extern const std::vector<std::string> optimiser_queries;
extern const std::vector<std::string> restore_queries;

// What adb devices prints for the model's state.
std::string devices_output(const std::string& phone_state);

// The transcript as the program must write it.
std::string expected_output(const Scenario& s);

// The calls of the commands the user sees.
std::vector<std::string> visible_calls(const Scenario& s);

// All the calls adb should have had, and what its log shows of them.
std::vector<std::string> planned_calls(const Scenario& s);
std::vector<std::string> expected_calls(const Scenario& s);

std::size_t lines_naming_adb(const std::string& text);

// What became of the phone, read from the model's own state: the watched
// packages' states (see package_lines), the ad folder, and the packages
// whose data was cleared.
struct WatchedState {
  std::string packages;
  bool folder = false;
  std::vector<std::string> wiped;
};

// The model's state split by device: the lines that describe the phone, and
// those of every other device attached, sorted, as the model writes its
// state in an order of its own.
struct DeviceLines {
  std::vector<std::string> phone;
  std::vector<std::string> others;
};

DeviceLines by_device(const std::string& state);

// The watched state, from the model's state as a text, or from its file in
// a case's folder.
WatchedState state_in(const std::string& model_state);
WatchedState state_of(const std::string& dir);

}  // namespace e2e
