#include "phone/cause.hpp"

#include "adb/version.hpp"
#include "phone/usb_look.hpp"
#include "system/calls/calls_rules.hpp"

namespace phone {
namespace {

// Whether the adb the programs run is a release that no longer runs on this
// Windows, where that is older than 10: one that says so, or that crashes
// even when asked which it is.
bool too_new_for_this_windows(const AdbAccess& adb, const Computer& computer) {
  if (!computer.windows_before_10) return false;
  adb::Version version{false, 0, 0, 0};
  const sys::Outcome outcome = adb.adb_version(version);
  if (outcome.end == sys::End::exited && sys::crashed(outcome.status)) return true;
  return sys::succeeded(outcome) && version.known && adb::at_least(version, adb::first_not_before_windows_10);
}

}  // namespace

Cause cause_of(const AdbAccess& adb, const Computer& computer, Reason reason, const Listed& listed) {
  if (reason == Reason::adb_crashed) {
    return {too_new_for_this_windows(adb, computer) ? Reason::adb_too_new : Reason::adb_crashed};
  }
  if (reason == Reason::adb_silent || reason == Reason::adb_server) {
    const sys::Listener holder = adb.port_holder();
    // No program holds the port, and still adb's server cannot start there:
    // Windows may keep the port for itself, or the adb may be one whose
    // server no longer runs on this Windows.
    if (reason == Reason::adb_server && !holder.found) {
      if (adb.port_reserved()) return {Reason::port_reserved};
      if (too_new_for_this_windows(adb, computer)) return {Reason::adb_too_new};
    }
    // The server of the very adb the programs run is not in the way.
    const bool another = holder.path != nullptr && !adb.is_own_adb(holder.path);
    return {reason, 0, another ? holder.path : nullptr};
  }
  if (reason == Reason::no_device || reason == Reason::no_apps) {
    // No device adb lists is the phone. Nothing on USB that says more, or a
    // list that cannot be read: the cable, the port, or no phone at all,
    // beside whatever devices were left out.
    return {usb_reason(adb.usb_devices, listed).value_or(reason)};
  }
  return {reason};
}

}  // namespace phone
