#include "phone/cause.hpp"

#include "phone/usb_look.hpp"
#include "system/calls/calls_rules.hpp"

namespace phone {
namespace {

// Windows' own exit codes for an exe that cannot be loaded: a DLL not found,
// an entry point not found, a bad image, a DLL whose start failed. adb.exe
// copied without AdbWinApi.dll ends so on every call.
bool is_loader_failure(int status) {
  const auto code = static_cast<unsigned>(status);
  return code == 0xC0000135U || code == 0xC0000139U || code == 0xC000007BU || code == 0xC0000142U;
}

// The first platform-tools release reported to fail on Windows 7 and 8: the
// server it starts dies at once. The later ones crash as they start.
constexpr adb::Version first_not_for_windows_7{true, 34, 0, 5};

// Whether the adb the programs run is a release that no longer runs on this
// Windows, where that is older than 10: one that says so, or that crashes
// even when asked which it is.
bool too_new_for_this_windows(const AdbAccess& adb) {
  if (!adb.windows_before_10()) return false;
  adb::Version version{false, 0, 0, 0};
  const sys::Outcome outcome = adb.adb_version(version);
  if (outcome.end == sys::End::exited && sys::crashed(outcome.status)) return true;
  return sys::succeeded(outcome) && version.known && adb::at_least(version, first_not_for_windows_7);
}

}  // namespace

std::optional<Reason> list_reason(sys::Outcome outcome) {
  if (outcome.end == sys::End::past_limit) return Reason::adb_silent;
  if (outcome.end == sys::End::not_started) return Reason::unknown;
  if (outcome.status == sys::not_found) return Reason::no_adb;
  if (is_loader_failure(outcome.status)) return Reason::adb_broken;
  // A crash is adb's own, whatever holds its port.
  if (sys::crashed(outcome.status)) return Reason::adb_crashed;
  // adb lists devices, none at all included, with status 0: anything else
  // is adb that could not reach or start its server.
  if (outcome.status != 0) return Reason::adb_server;
  return std::nullopt;
}

Cause cause_of(const AdbAccess& adb, Reason reason, const Listed& listed) {
  if (reason == Reason::no_device || reason == Reason::no_apps) {
    // No device adb lists is the phone. Nothing on USB that says more, or a
    // list that cannot be read: the cable, the port, or no phone at all,
    // beside whatever devices were left out.
    return {usb_reason(adb.usb_devices, listed).value_or(reason)};
  }
  if (reason == Reason::adb_crashed) {
    return {too_new_for_this_windows(adb) ? Reason::adb_too_new : Reason::adb_crashed};
  }
  const bool adb_at_fault = reason == Reason::adb_silent || reason == Reason::adb_server;
  if (!adb_at_fault) return {reason};
  const sys::Listener holder = adb.port_holder();
  // No program holds the port, and still adb's server cannot start there:
  // Windows may keep the port for itself, or the adb may be one whose
  // server no longer runs on this Windows.
  if (reason == Reason::adb_server && !holder.found) {
    if (adb.port_reserved()) return {Reason::port_reserved};
    if (too_new_for_this_windows(adb)) return {Reason::adb_too_new};
  }
  // The server of the very adb the programs run is not in the way.
  const bool another = holder.path != nullptr && !adb.is_own_adb(holder.path);
  return {reason, 0, another ? holder.path : nullptr};
}

}  // namespace phone
