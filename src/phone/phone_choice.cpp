#include "phone/phone_choice.hpp"

#include <cstring>

#include "adb/queries.hpp"
#include "phone/cause.hpp"
#include "system/calls/calls_rules.hpp"

namespace phone {
namespace {

using adb::Device;
using adb::DeviceList;
using adb::devices_capacity;
using adb::Listing;

void copy_serial(char* to, const char* serial) {
  std::memcpy(to, serial, std::strlen(serial) + 1);
}

bool is_left_out(const LeftOut& left_out, const char* serial) {
  for (std::size_t i = 0; i < left_out.count; ++i) {
    if (std::strcmp(left_out.serials[i], serial) == 0) return true;
  }
  return false;
}

// Past the list's capacity a device is left out all the same, only asked
// again at a later look.
void note_left_out(LeftOut& left_out, const char* serial) {
  if (left_out.count < devices_capacity) copy_serial(left_out.serials[left_out.count++], serial);
}

// A phone with wireless debugging on is listed twice, by USB and by the name
// mDNS found it by, which carries its USB serial: the same phone, reached
// through USB alone.
bool listed_by_usb_too(const DeviceList& list, const Device& device) {
  for (std::size_t i = 0; i < list.count && i < devices_capacity; ++i) {
    if (adb::is_wireless_name_of(device.serial, list.items[i].serial)) return true;
  }
  return false;
}

// A device that answers the query with packages, none of them the four, is
// not the phone. One whose query failed or listed nothing stays: nothing is
// known of it. A device adb lists with no serial cannot be asked alone.
bool lacks_the_apps(const AdbAccess& adb, const Device& device) {
  if (device.state != adb::State::ready || device.serial[0] == '\0') return false;
  adb.aim_at(device.serial);
  Listing everything;
  return sys::succeeded(adb.list_packages(adb::known_query.text, everything)) && everything.packages > 0 &&
         everything.named == 0;
}

// Leaves out of the list's count each device that is not the phone,
// judging each once; they stay in its items after those kept, in no order.
// Returns how many the list held, all of them listed by adb: the list holds
// all it counts, as list_devices stops a longer one.
template <typename NotThePhone>
std::size_t leave_out(DeviceList& list, NotThePhone not_the_phone) {
  static Device swapped;
  const std::size_t listed = list.count;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < listed; ++i) {
    if (not_the_phone(list.items[i])) continue;
    if (kept != i) {
      swapped = list.items[kept];
      list.items[kept] = list.items[i];
      list.items[i] = swapped;
    }
    ++kept;
  }
  list.count = kept;
  return listed;
}

// The device list, or why adb gave none. Past the list's capacity no
// device is asked anything: which of them is the phone cannot be told.
std::optional<Reason> list_devices(const AdbAccess& adb, const Computer& computer, DeviceList& list) {
  list.count = 0;
  if (adb.was_ended()) return Reason::adb_silent;
  if (const auto reason = list_reason(adb.list_devices(list), computer)) return reason;
  if (list.count > devices_capacity) return Reason::several;
  return std::nullopt;
}

// Whether a device is not the phone chosen (none yet, at the start): left
// out at an earlier look, the phone's own wireless entry, or one that lacks
// the four. A device found so now is left out for good, in learnt.
bool not_the_phone(const AdbAccess& adb, const char* phone, const LeftOut& earlier, LeftOut& learnt,
                   const DeviceList& list, const Device& device) {
  if (is_left_out(earlier, device.serial) || is_left_out(learnt, device.serial)) return true;
  const bool is_phone = device.serial[0] != '\0' && std::strcmp(device.serial, phone) == 0;
  if (is_phone || (!listed_by_usb_too(list, device) && !lacks_the_apps(adb, device))) return false;
  note_left_out(learnt, device.serial);
  return true;
}

// Where a moment may bring the phone a look did not find: on USB, not
// listed; or listed, the one device left, as still connecting.
Settling settling(const Cause& cause, Attached attached) {
  if (cause.reason == Reason::interface_claimed) return Settling::on_usb;
  return attached == Attached::settling ? Settling::listed : Settling::none;
}

// Devices left out at an earlier look stay out, unasked.
Look choose_once(const AdbAccess& adb, const Computer& computer, PhoneChoice& choice) {
  choice.phone[0] = '\0';
  static DeviceList list;
  if (const auto reason = list_devices(adb, computer, list)) return {cause_of(adb, computer, *reason), Settling::none};
  const std::size_t listed = leave_out(list, [&adb, &choice](const Device& device) {
    return not_the_phone(adb, choice.phone, choice.left_out, choice.left_out, list, device);
  });
  if (adb.was_ended()) return {cause_of(adb, computer, Reason::adb_silent), Settling::none};
  const DevicesLeft devices = summarise(list);
  const bool any_left_out = listed > list.count;
  if (const auto reason = devices_reason(devices, any_left_out, list.emulators > 0 || any_left_out)) {
    const Cause cause = cause_of(adb, computer, *reason, {list.items, listed});
    return {cause, settling(cause, devices.attached)};
  }
  copy_serial(choice.phone, devices.serial);
  adb.aim_at(devices.serial);
  return {std::nullopt, Settling::none};
}

// Waits where a moment may bring the phone, once for each kind of moment
// in all the looks that share waited, and looks again.
template <typename LookAgain>
Look waited_for(const AdbAccess& adb, Look look, unsigned& waited, LookAgain look_again) {
  for (;;) {
    const auto moment = static_cast<unsigned>(look.settling);
    if (!look.cause || moment == 0 || (waited & moment) != 0) return look;
    waited |= moment;
    adb.wait_for_adb();
    look = look_again();
  }
}

}  // namespace

std::optional<Reason> list_reason(sys::Outcome outcome, const Computer& computer) {
  if (outcome.end == sys::End::past_limit) return Reason::adb_silent;
  if (outcome.end == sys::End::not_started) return Reason::cannot_start;
  if (outcome.end == sys::End::no_interpreter) return Reason::no_shell;
  if (outcome.status == sys::not_found) return Reason::no_adb;
  switch (sys::status_meaning(outcome.status)) {
    // Before Windows 10 the entry point the loader misses is one that only
    // later Windows has: the adb is built for them, whatever DLLs are beside
    // it. Later, a DLL of another release misses it.
    case sys::StatusMeaning::entry_point_missing:
      return computer.windows_before_10 ? Reason::adb_too_new : Reason::adb_broken;
    case sys::StatusMeaning::not_loaded:
      return Reason::adb_broken;
    // A crash is adb's own, whatever holds its port.
    case sys::StatusMeaning::crash:
      return Reason::adb_crashed;
    case sys::StatusMeaning::own:
      break;
  }
  // adb lists devices, none at all included, with status 0: anything else
  // is adb that could not reach or start its server.
  if (outcome.status != 0) return Reason::adb_server;
  return std::nullopt;
}

DevicesLeft summarise(const DeviceList& list) {
  DevicesLeft devices{Attached::none, {}};
  if (list.count > 1) devices.attached = Attached::several;
  if (list.count != 1) return devices;
  const Device& device = list.items[0];
  devices.attached = device.state == adb::State::ready            ? Attached::ready
                     : device.state == adb::State::unauthorized   ? Attached::unauthorized
                     : device.state == adb::State::not_booted     ? Attached::not_booted
                     : device.state == adb::State::no_permissions ? Attached::no_permissions
                     : device.state == adb::State::settling       ? Attached::settling
                                                                  : Attached::other_state;
  copy_serial(devices.serial, device.serial);
  return devices;
}

std::optional<Reason> devices_reason(const DevicesLeft& devices, bool any_left_out, bool others_attached) {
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
    case Attached::settling:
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

std::optional<Cause> choose_phone(const AdbAccess& adb, const Computer& computer, PhoneChoice& choice) {
  choice.left_out.count = 0;
  unsigned waited = 0;
  const auto look_again = [&adb, &computer, &choice] { return choose_once(adb, computer, choice); };
  return waited_for(adb, look_again(), waited, look_again).cause;
}

Look cause_if_gone(const AdbAccess& adb, const Computer& computer, const PhoneChoice& choice, LaterLooks& later) {
  static DeviceList list;
  if (const auto reason = list_devices(adb, computer, list)) return {cause_of(adb, computer, *reason), Settling::none};
  const std::size_t listed = leave_out(list, [&adb, &choice, &later](const Device& device) {
    return not_the_phone(adb, choice.phone, choice.left_out, later.left_out, list, device);
  });
  // Asking a device aims adb at it; whatever comes of this look, every later
  // call goes to the phone chosen, and to no other device.
  adb.aim_at(choice.phone);
  if (adb.was_ended()) return {cause_of(adb, computer, Reason::adb_silent), Settling::none};
  const DevicesLeft devices = summarise(list);
  // The one device left is the phone only by its serial: another phone
  // plugged in meanwhile has the four apps too, and a new device's state
  // says nothing of the phone's. None left: the phone is gone, as it had
  // the apps when the run began.
  const bool one_left = devices.attached != Attached::none && devices.attached != Attached::several;
  if (one_left && std::strcmp(devices.serial, choice.phone) != 0) {
    const Cause cause = cause_of(adb, computer, Reason::no_device, {list.items, listed});
    return {cause, settling(cause, Attached::none)};
  }
  // A phone without a serial is adb's to pick only while nothing else is
  // attached, as when it was chosen.
  const bool others_attached = listed > list.count || list.emulators > 0;
  if (const auto reason = devices_reason(devices, false, others_attached)) {
    const Cause cause = cause_of(adb, computer, *reason, {list.items, listed});
    return {cause, settling(cause, devices.attached)};
  }
  return {std::nullopt, Settling::none};
}

std::optional<Cause> cause_after_a_slip(const AdbAccess& adb, const Computer& computer, const PhoneChoice& choice,
                                        LaterLooks& later, const Look& look) {
  return waited_for(adb, look, later.waited,
                    [&adb, &computer, &choice, &later] { return cause_if_gone(adb, computer, choice, later); })
      .cause;
}

}  // namespace phone
