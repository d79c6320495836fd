// What the phone's own state says of a run that went on: done, or why not.
#pragma once

#include <optional>

#include "phone/adb_access.hpp"
#include "phone/cause.hpp"
#include "phone/packages.hpp"
#include "phone/phone_choice.hpp"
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

// What became of a command checked on its own (the optimiser's folder
// removal), as the phone tells it.
enum class CheckedResult {
  done,      // the phone says its path is gone; unchecked, it exited 0
  failed,    // the phone still lists its path or denies it; unchecked, it failed
  unproven,  // the phone never said: the check did not reach it
};

// What the commands came to, beside the phone's state.
struct CommandResults {
  // Packages one of whose commands adb never got to the phone: nothing the
  // phone refused, and running again may do it.
  PackageSet unanswered;
  CheckedResult checked;
  // A command with no check of its own failed: the checks, read again
  // after a slip, count it each time.
  bool unchecked_failed = false;
};

// The verdict on a run that went on: no value where the work is done,
// otherwise its cause.
std::optional<Cause> judge(const AdbAccess& adb, PhoneChoice& choice, const PhoneState& state,
                           const CommandResults& results);

// Where the phone is still there and ready, the cause lies on it: a refusal
// only for packages the phone answered itself.
Cause cause_on_phone(PackageSet not_as_wanted, const CommandResults& results);

}  // namespace phone
