// Which device is the phone, what became of it, and why a run is not done:
// the phone's policy, in the phone's terms, on what adb says.
#pragma once

#include <cstddef>
#include <optional>

#include "adb/devices.hpp"
#include "phone/answers.hpp"
#include "phone/cause.hpp"
#include "phone/packages.hpp"
#include "system/usb/usb.hpp"

namespace phone {

// What the start of a run learnt of the devices, for the cause of a run that
// is not done: those left out as not the phone, and the phone.
struct Known {
  char left_out[adb::devices_capacity][sys::line_capacity + 1];
  std::size_t left_out_count;
  char phone[sys::line_capacity + 1];
};

// Asks adb which devices it sees, and each device that is ready whether it
// has any of the four apps: one that lists packages and none of them is not
// the phone, wherever it is attached. No value where exactly one phone is
// left and ready: every later adb call is then aimed at it. Otherwise why
// there is none to act on. A phone on USB that adb does not list yet, as
// one plugged in a moment ago, is waited for once.
std::optional<Cause> choose_phone(const Answers& adb, Known& known);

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

PhoneState read_phone(const Answers& adb, Wanted wanted);

// Whether the phone itself answered a command, rather than adb alone: the
// call ran to its end and the phone wrote on its output (pm's claims, its
// Failure lines, a legacy shell's every word), or its status is one of pm's:
// 0, or 255 where pm threw (its words then on the error output). adb ends
// with 1 when it cannot reach the phone, as pm does after a Failure line.
bool answered_by_phone(sys::Outcome outcome, bool wrote);

// What became of the command judged on its own (the optimiser's folder
// removal), as the phone tells it.
enum class Judged {
  done,      // it ran, and the phone says its path is gone
  failed,    // the phone still lists its path or denies it; unchecked, it failed
  unproven,  // the phone never said: the check did not reach it
};

// What the commands did, beside the phone's state.
struct Said {
  // Packages one of whose commands adb never got to the phone: nothing the
  // phone refused, and running again may do it.
  PackageSet unanswered;
  Judged judged;
};

// The verdict on a run that went on: no value where the work is done,
// otherwise its cause.
std::optional<Cause> judge(const Answers& adb, const Known& known, const PhoneState& state,
                           const Said& said);

// The devices adb listed, those left out as not the phone included.
struct Listed {
  const adb::Device* items;
  std::size_t count;
};

// The cause for a reason, with the program on adb's port looked up where
// adb is at fault, and, where adb lists no phone, what the computer sees on
// USB beside the devices adb listed.
Cause cause_of(const Answers& adb, Reason reason, const Listed& listed = {nullptr, 0});

// The decisions above, on what adb said; the tests' tables feed them.

// What the way the device list ended says of adb: no value where it listed.
std::optional<Reason> list_reason(sys::Outcome outcome);

// What the devices left say of the phone the user means.
enum class Attached {
  none,
  several,
  unauthorized,  // one, which has not yet allowed this computer to debug it
  not_booted,    // one, in its recovery rather than its system
  no_permissions,  // one, that adb may not open
  other_state,   // one, offline, ...
  ready,         // one, in the state "device"
};

struct Devices {
  Attached attached;
  // The one device's serial; empty where there is not one.
  char serial[sys::line_capacity + 1];
};

Devices summarise(const adb::DeviceList& list);

// Of the devices left after those that are not the phone: no value where one
// phone is there and ready. None left means no phone at all, or, where some
// were left out for lacking the four, none with the apps. A phone adb lists
// with no serial cannot be aimed at while any other device is attached,
// an emulator or one left out.
std::optional<Reason> devices_reason(const Devices& devices, bool any_left_out, bool others_attached);

// What the computer's USB devices say where adb lists no phone: a phone in
// Fastboot, one whose debugging interface lacks a working driver, one adb
// still does not list (another program holds it), one with debugging off;
// the first of these that any device is in, each judged as it is read. A
// device whose serial adb lists is none of them. No value where none is,
// or where the devices cannot be read.
std::optional<Reason> usb_reason(bool (*read_usb)(const sys::UsbVisitor& visitor), const Listed& listed);

// Where the phone is still there and ready, the cause lies on it: a refusal
// only for packages the phone answered itself.
Cause cause_on_phone(PackageSet not_as_wanted, const Said& said);

}  // namespace phone
