/*
 * Binds the table of functions through which the phone's policy reaches adb to calls that ask the
 * real system. Some entries are adb's own functions, while the wrappers supply what the table's
 * signatures leave out, such as the port or the package names. The policy calls through the
 * pointers, so tests can swap the table.
 */
#include "dialogue/real_adb.hpp"

#include "adb/reads.hpp"
#include "adb/settings.hpp"
#include "adb/usb.hpp"
#include "phone/packages.hpp"
#include "system/command/command.hpp"
#include "system/wait.hpp"
#include "system/windows_version.hpp"

namespace dialogue {
namespace {

sys::Outcome list_packages(const char* query_line, adb::Listing& listing) {
  return adb::list_packages(query_line, phone::package_names, phone::package_count, listing);
}

sys::Listener port_holder() { return sys::port_listener(adb::server_port()); }

bool is_own_adb(const sys::PathChar* path) { return sys::is_command(path, {"adb"}); }

bool port_reserved() { return sys::port_reserved(adb::server_port()); }

bool usb_devices(const sys::UsbVisitor& visitor) { return sys::read_usb_devices(visitor, adb::driver_class); }

void wait_for_adb() { sys::wait_ms(adb::catch_up_ms); }

sys::Outcome adb_version(adb::Version& version) { return adb::query_version(version); }

}  // namespace

// Designated initialisers must keep the order of AdbAccess's members, and one left out would be a
// null pointer.
const phone::AdbAccess real_adb = {
    .list_devices = adb::list_devices,
    .list_packages = list_packages,
    .check_path = adb::check_path,
    .aim_at = adb::aim_at,
    .was_ended = adb::call_was_ended,
    .port_holder = port_holder,
    .is_own_adb = is_own_adb,
    .port_reserved = port_reserved,
    .usb_devices = usb_devices,
    .wait_for_adb = wait_for_adb,
    .adb_version = adb_version,
};

phone::Computer this_computer() { return {sys::windows_before_10()}; }

}  // namespace dialogue
