#include "phone/choice.hpp"

#include <cstring>

#include "adb/queries.hpp"

namespace phone {
namespace {

using adb::Device;
using adb::DeviceList;
using adb::devices_capacity;
using adb::Listing;

bool is_left_out(const Known& known, const char* serial) {
  for (std::size_t i = 0; i < known.left_out_count; ++i) {
    if (std::strcmp(known.left_out[i], serial) == 0) return true;
  }
  return false;
}

// A listing of the device adb is aimed at, for the four; true only when the
// query exited with status 0.
bool ask(const Answers& adb, const char* query_line, Listing& listing) {
  return sys::succeeded(adb.list_packages(query_line, listing));
}

// A device that answers the query with packages, none of them the four, is
// not the phone. One whose query failed or listed nothing stays: nothing is
// known of it. A device adb lists with no serial cannot be asked alone.
bool lacks_the_apps(const Answers& adb, const Device& device) {
  if (device.state != adb::State::ready || device.serial[0] == '\0') return false;
  adb.aim_at(device.serial);
  Listing known;
  return ask(adb, adb::known_query.text, known) && known.packages > 0 && known.named == 0;
}

// Leaves out of the list's count each device that is not the phone,
// judging each once; they stay in its items after those kept, in no order.
// Returns how many the list held, all of them listed by adb: the list holds
// all it counts, as list_devices stops a longer one.
template <typename NotThePhone>
std::size_t leave_out(DeviceList& list, NotThePhone not_the_phone) {
  static Device held;
  const std::size_t listed = list.count;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < listed; ++i) {
    if (not_the_phone(list.items[i])) continue;
    if (kept != i) {
      held = list.items[kept];
      list.items[kept] = list.items[i];
      list.items[i] = held;
    }
    ++kept;
  }
  list.count = kept;
  return listed;
}

void copy_serial(char* to, const char* serial) {
  std::memcpy(to, serial, std::strlen(serial) + 1);
}

// Windows' own exit codes for an exe that cannot be loaded: a DLL not found,
// an entry point not found, a bad image, a DLL whose start failed. adb.exe
// copied without AdbWinApi.dll ends so on every call.
bool is_loader_failure(int status) {
  const auto code = static_cast<unsigned>(status);
  return code == 0xC0000135U || code == 0xC0000139U || code == 0xC000007BU || code == 0xC0000142U;
}

// The device list, or why adb gave none. Past the list's capacity no
// device is asked anything: which of them is the phone cannot be told.
std::optional<Reason> list_devices(const Answers& adb, DeviceList& list) {
  list.count = 0;
  if (adb.was_ended()) return Reason::adb_silent;
  if (const auto reason = list_reason(adb.list_devices(list))) return reason;
  if (list.count > devices_capacity) return Reason::several;
  return std::nullopt;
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

Devices summarise(const DeviceList& list) {
  Devices devices{Attached::none, {}};
  if (list.count > 1) devices.attached = Attached::several;
  if (list.count != 1) return devices;
  const Device& device = list.items[0];
  devices.attached = device.state == adb::State::ready          ? Attached::ready
                     : device.state == adb::State::unauthorized ? Attached::unauthorized
                     : device.state == adb::State::not_booted   ? Attached::not_booted
                     : device.state == adb::State::no_permissions ? Attached::no_permissions
                                                                : Attached::other_state;
  copy_serial(devices.serial, device.serial);
  return devices;
}

std::optional<Reason> devices_reason(const Devices& devices, bool any_left_out, bool others_attached) {
  switch (devices.attached) {
    case Attached::none:
      return any_left_out ? Reason::no_apps : Reason::no_device;
    case Attached::several:
      return Reason::several;
    case Attached::unauthorized:
      return Reason::unauthorized;
    case Attached::not_booted:
      return Reason::not_booted;
    case Attached::no_permissions:
      return Reason::no_permissions;
    case Attached::other_state:
      return Reason::offline;
    case Attached::ready:
      break;
  }
  // adb sends a call to a device without a serial only where it is the one
  // attached.
  if (devices.serial[0] == '\0' && others_attached) return Reason::several;
  return std::nullopt;
}

bool answered_by_phone(sys::Outcome outcome, bool wrote) {
  return outcome.end == sys::End::exited && (wrote || outcome.status == 0 || outcome.status == 255);
}

Cause cause_on_phone(PackageSet not_as_wanted, const Said& said) {
  // Running again is what finishes a package adb never got to the phone;
  // adb's own words about it are on the console.
  if ((not_as_wanted & said.unanswered) != 0) return {Reason::unknown};
  if (not_as_wanted != 0) return {Reason::refused, not_as_wanted};
  if (said.judged == Judged::failed) return {Reason::folder};
  // Nothing refused and nothing failed: a quiet read, whose words never
  // reach the console, did not come back.
  return {Reason::unread};
}

Cause cause_of(const Answers& adb, Reason reason, const Listed& listed) {
  if (reason == Reason::no_device) {
    // Nothing on USB that says more, or a list that cannot be read: the
    // cable, the port, or no phone at all.
    return {usb_reason(adb.usb_devices, listed).value_or(Reason::no_device)};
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

namespace {

std::optional<Cause> choose_once(const Answers& adb, Known& known) {
  known.left_out_count = 0;
  known.phone[0] = '\0';
  static DeviceList list;
  if (const auto reason = list_devices(adb, list)) return cause_of(adb, *reason);
  const std::size_t listed = leave_out(list, [&adb, &known](const Device& device) {
    if (!lacks_the_apps(adb, device)) return false;
    copy_serial(known.left_out[known.left_out_count++], device.serial);
    return true;
  });
  if (adb.was_ended()) return cause_of(adb, Reason::adb_silent);
  const Devices devices = summarise(list);
  const bool others = list.emulators > 0 || known.left_out_count > 0;
  if (const auto reason = devices_reason(devices, known.left_out_count > 0, others)) {
    return cause_of(adb, *reason, {list.items, listed});
  }
  copy_serial(known.phone, devices.serial);
  adb.aim_at(devices.serial);
  return std::nullopt;
}

}  // namespace

std::optional<Cause> choose_phone(const Answers& adb, Known& known) {
  std::optional<Cause> cause = choose_once(adb, known);
  // adb looks for new USB devices about once a second: a phone plugged in
  // just before can show its working debugging interface on USB and not be
  // listed yet.
  if (cause && cause->reason == Reason::held) {
    adb.wait_for_new_devices();
    cause = choose_once(adb, known);
  }
  return cause;
}

PhoneState read_phone(const Answers& adb, Wanted wanted) {
  // A working phone always has enabled packages, and so packages at all, so
  // an empty list of them means the query never really ran: a legacy shell
  // loses the status of one that failed.
  Listing enabled;
  const bool enabled_read = ask(adb, adb::enabled_query.text, enabled) && enabled.packages > 0;
  if (wanted == Wanted::not_enabled) return {enabled_read, enabled.named};
  Listing known;
  const bool known_read = ask(adb, adb::known_query.text, known) && known.packages > 0;
  return {enabled_read && known_read, known.named & ~enabled.named};
}

std::optional<Cause> judge(const Answers& adb, const Known& known, const PhoneState& state,
                           const Said& said) {
  if (adb.was_ended()) return cause_of(adb, Reason::adb_silent);
  if (state.read && state.not_as_wanted == 0 && said.judged == Judged::done) return std::nullopt;
  // Not done: the device list once more, with the devices left out at the
  // start kept out unasked, and the phone not asked again.
  static DeviceList list;
  if (const auto reason = list_devices(adb, list)) return cause_of(adb, *reason);
  const std::size_t listed = leave_out(list, [&adb, &known](const Device& device) {
    const bool is_phone = device.serial[0] != '\0' && std::strcmp(device.serial, known.phone) == 0;
    return is_left_out(known, device.serial) || (!is_phone && lacks_the_apps(adb, device));
  });
  if (adb.was_ended()) return cause_of(adb, Reason::adb_silent);
  // None left: the phone is gone, as it had the apps when the run began.
  // Whatever else is attached now was there, or not, when it was aimed at.
  if (const auto reason = devices_reason(summarise(list), false, false)) {
    return cause_of(adb, *reason, {list.items, listed});
  }
  // A state that was not read names no packages: the listings it would
  // have come from are not the phone's word.
  return cause_on_phone(state.read ? state.not_as_wanted : 0, said);
}

}  // namespace phone
