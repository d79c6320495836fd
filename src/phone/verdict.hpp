// What the phone's own state says of a run that went on: done, or why not.
#pragma once

#include <cstddef>
#include <optional>

#include "phone/adb_access.hpp"
#include "phone/packages.hpp"
#include "phone/phone_choice.hpp"
#include "phone/words.hpp"
#include "system/calls/calls.hpp"

namespace phone {

// How the programs want the four to end up.
enum class Wanted {
  not_enabled,  // disabled, removed for the user, or not on the phone
  enabled,      // each that the phone has, installed for the user and enabled
};

// The phone's own word on the result: a command's exit status can claim a
// change the phone never made, or report as a failure one it had no need of.
struct PhoneState {
  bool read;                 // every query ran and the phone listed packages
  PackageSet not_as_wanted;  // as the last listings show them
};

PhoneState read_phone(const AdbAccess& adb, Wanted wanted);

// Whether the phone itself answered a command, rather than adb alone: the
// call ran to its end and the phone wrote on its output (pm's claims, its
// Failure lines, a legacy shell's every word), or its status is one of pm's:
// 0, or 255 where pm threw (its words then on the error output). adb ends
// with 1 when it cannot reach the phone, as pm does after a Failure line.
bool answered_by_phone(sys::Outcome outcome, bool wrote);

// What became of the removals, as the phone tells it.
enum class CheckedResult {
  done,      // the phone says every path is gone
  failed,    // the phone still lists a path, or denies it
  unproven,  // the phone never said: a check did not reach it
};

// The removals a program runs after the packages' commands.
struct Removals {
  const Removal* items;
  std::size_t size;
};

template <std::size_t N>
constexpr Removals removals_of(const Removal (&items)[N]) {
  return {items, N};
}

inline constexpr Removals no_removals = {nullptr, 0};

// Asks the phone whether each removal's path is gone; none after a call
// was ended.
CheckedResult check_removals(const AdbAccess& adb, Removals removals);

// What the commands came to, beside the phone's state.
struct CommandResults {
  // Packages one of whose commands adb never got to the phone: nothing the
  // phone refused, and running again may do it.
  PackageSet unanswered;
  CheckedResult checked;
};

// What the phone is read for: the four as wanted, and the removals' paths
// gone.
struct Reading {
  Wanted wanted;
  Removals removals;
};

// Whether the phone shows the work done: its state read, the four as
// wanted, and every removal's path gone.
bool done(const PhoneState& state, const CommandResults& results);

// Where the phone is still there and ready, the cause lies on it: a refusal
// only for packages the phone answered itself.
Cause cause_on_phone(PackageSet not_as_wanted, const CommandResults& results);

// The verdict on a run that went on, from the phone's state and what the
// commands came to: no value where the work is done, otherwise its cause.
// adb that stopped answering comes first; then, where the work is not done,
// whether the phone chosen is still there and ready. A phone that slipped
// off USB and is back a moment later is read again as the reading says,
// and sent nothing again.
std::optional<Cause> final_verdict(const AdbAccess& adb, const Computer& computer, const PhoneChoice& choice,
                                   const Reading& reading, PhoneState state, CommandResults results);

}  // namespace phone
