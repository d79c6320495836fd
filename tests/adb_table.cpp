/*
 * Answers the calls of phone::AdbAccess from a table in memory, without running adb. The functions
 * in table_adb read their answers from the AdbTable that current points at, and several record
 * there what was asked, so current must be set before the first call. aim_at stores the serial by
 * which list_packages then picks its answer.
 */
#include "adb_table.hpp"

#include <cstdio>

namespace tables {

namespace usb {

// usb_devices sets both before each read; read dereferences attached whenever readable is true.
const std::vector<SeenDevice>* attached = nullptr;
bool readable = true;

// Calls the visitor once for each interface, so a device without interfaces is never reported.
bool read(const sys::UsbVisitor& visitor) {
  if (!readable) return false;
  for (const SeenDevice& device : *attached) {
    for (const UsbKind& kind : device.interfaces) {
      visitor.seen(visitor.context, {device.vendor, device.product, device.serial.c_str(), kind.class_code,
                                     kind.subclass, kind.protocol, kind.driver_works});
    }
  }
  return true;
}

}  // namespace usb

AdbTable* current = nullptr;

namespace {

Outcome list_devices(adb::DeviceList& list) {
  ++current->lists;
  // The second call switches to later and the third to third; an empty one keeps the devices as
  // they were. The switch overwrites the table's own devices.
  if (current->lists > 1 && !current->later.empty()) current->devices = current->later;
  if (current->lists > 2 && !current->third.empty()) current->devices = current->third;
  // The count is the full number, even where the loop below fills only devices_capacity items.
  list.count = current->devices.size();
  list.emulators = current->emulators;
  for (std::size_t i = 0; i < current->devices.size() && i < adb::devices_capacity; ++i) {
    list.items[i].state = current->devices[i].second;
    std::snprintf(list.items[i].serial, sizeof list.items[i].serial, "%s",
                  current->devices[i].first.c_str());
  }
  return current->list_outcome;
}

Outcome list_packages(const char* query_line, adb::Listing& listing) {
  const std::string query = query_line;
  listing = adb::Listing{};
  if (query.find(" -u") != std::string::npos) {
    current->asked.push_back(current->aimed);
    // A serial in both sets fails, as failing is looked up first.
    if (current->failing.count(current->aimed) != 0) return {End::exited, 1};
    if (current->empty.count(current->aimed) != 0) return {End::exited, 0};
    // Two packages without apps; with them 6, and all four low bits of named set.
    listing.packages = 2;
    if (current->with_apps.count(current->aimed) != 0) {
      listing.packages += 4;
      listing.named = 0b1111;
    }
    return {End::exited, 0};
  }
  // Queries without " -u" get the same answer whichever serial is aimed at.
  if (current->enabled_fails) return {End::exited, 1};
  listing.packages = 2 + 4;
  listing.named = current->enabled_named;
  return {End::exited, 0};
}

adb::Presence check_path(const adb::PathCheck& /*check*/) {
  return current->path;
}

void aim_at(const char* serial) { current->aimed = serial; }
bool was_ended() { return false; }
sys::Listener port_holder() { return current->holder; }
bool is_own_adb(const sys::PathChar* /*path*/) { return current->own_adb; }
bool port_reserved() { return current->reserved; }
bool usb_devices(const sys::UsbVisitor& visitor) {
  usb::attached = &current->usb;
  usb::readable = current->usb_read;
  return usb::read(visitor);
}
// Only counts the wait, so no time passes.
void wait_for_adb() { ++current->waits; }
Outcome adb_version(adb::Version& version) {
  ++current->version_asks;
  // The version is filled in even when the outcome is a failure.
  version = current->version;
  return current->version_outcome;
}

}  // namespace

// Designated initializers must keep the order in which AdbAccess declares its members.
const phone::AdbAccess table_adb = {
    .list_devices = list_devices,
    .list_packages = list_packages,
    .check_path = check_path,
    .aim_at = aim_at,
    .was_ended = was_ended,
    .port_holder = port_holder,
    .is_own_adb = is_own_adb,
    .port_reserved = port_reserved,
    .usb_devices = usb_devices,
    .wait_for_adb = wait_for_adb,
    .adb_version = adb_version,
};

}  // namespace tables
