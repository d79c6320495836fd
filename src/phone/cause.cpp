#include "phone/cause.hpp"

#include "phone/usb_look.hpp"

namespace phone {
namespace {

// Windows' own exit codes for an exe that cannot be loaded: a DLL not found,
// an entry point not found, a bad image, a DLL whose start failed. adb.exe
// copied without AdbWinApi.dll ends so on every call.
bool is_loader_failure(int status) {
  const auto code = static_cast<unsigned>(status);
  return code == 0xC0000135U || code == 0xC0000139U || code == 0xC000007BU || code == 0xC0000142U;
}

}  // namespace

std::optional<Reason> list_reason(sys::Outcome outcome) {
  if (outcome.end == sys::End::past_limit) return Reason::adb_silent;
  if (outcome.end == sys::End::not_started) return Reason::unknown;
  if (outcome.status == sys::not_found) return Reason::no_adb;
  if (is_loader_failure(outcome.status)) return Reason::adb_broken;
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
  const bool adb_at_fault = reason == Reason::adb_silent || reason == Reason::adb_server;
  if (!adb_at_fault) return {reason};
  const sys::Listener holder = adb.port_holder();
  // No program holds the port, and still adb's server cannot start there:
  // Windows may keep the port for itself.
  if (reason == Reason::adb_server && !holder.found && adb.port_reserved()) {
    return {Reason::port_reserved};
  }
  // The server of the very adb the programs run is not in the way.
  const bool another = holder.path != nullptr && !adb.is_own_adb(holder.path);
  return {reason, 0, another ? holder.path : nullptr};
}

}  // namespace phone
