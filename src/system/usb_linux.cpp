// The USB devices as Linux's sysfs lists them.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "system/hex.hpp"
#include "system/usb.hpp"

namespace sys {
namespace {

// A device's name in the tree ("1-1.4", "usb2"), far longer than any.
constexpr std::size_t name_capacity = 64;

// A one-line file that holds a hexadecimal field of the width given, or -1.
int hex_file(const char* folder, const char* entry, const char* file, std::size_t width) {
  char path[512];
  // snprintf returns the length it wanted, so a result at or past the room means a cut path, which
  // could name another file.
  if (std::snprintf(path, sizeof path, "%s/%s/%s", folder, entry, file) >= static_cast<int>(sizeof path)) {
    return -1;
  }
  std::FILE* in = std::fopen(path, "r");
  if (in == nullptr) return -1;
  char line[8] = {};
  const bool read = std::fgets(line, sizeof line, in) != nullptr;
  std::fclose(in);
  // The length must equal the width: "2717" and its newline give 4, while a shorter or longer line
  // is refused before hex_field sees it.
  const std::size_t length = std::strcspn(line, "\n");
  return read && length == width ? hex_field(line, width) : -1;
}

}  // namespace

// False only when the folder can't be opened; an entry whose files can't be read is left out. The
// count is 0 even on failure.
bool read_usb_tree(const char* folder, UsbDevices& devices) {
  devices.count = 0;
  DIR* const tree = opendir(folder);
  if (tree == nullptr) return false;
  // Row i is the tree name of devices.items[i], which the second pass matches interfaces against.
  static char names[usb_devices_capacity][name_capacity];
  // The devices first, then their interfaces, as the tree lists them in no
  // order of its own.
  while (const dirent* entry = readdir(tree)) {
    const char* const name = entry->d_name;
    // A colon marks an interface, left to the second pass. Once the list is full, further devices
    // are passed over.
    if (name[0] == '.' || std::strchr(name, ':') != nullptr || std::strlen(name) >= name_capacity ||
        devices.count == usb_devices_capacity) {
      continue;
    }
    const long vendor = hex_file(folder, name, "idVendor", 4);
    const long product = hex_file(folder, name, "idProduct", 4);
    // Nothing is written to the slot yet, so the next device takes it.
    if (vendor < 0 || product < 0) continue;
    UsbDevice& device = devices.items[devices.count];
    device.vendor = static_cast<unsigned>(vendor);
    device.product = static_cast<unsigned>(product);
    device.interface_count = 0;
    std::memcpy(names[devices.count++], name, std::strlen(name) + 1);
  }
  // The first pass left the stream at its end.
  rewinddir(tree);
  while (const dirent* entry = readdir(tree)) {
    const char* const name = entry->d_name;
    const char* const colon = std::strchr(name, ':');
    if (colon == nullptr) continue;
    // For "1-1.4:1.0" this is 5, the length of the device's name "1-1.4".
    const auto length = static_cast<std::size_t>(colon - name);
    for (std::size_t i = 0; i < devices.count; ++i) {
      // Without the length check, "1-1:1.0" would also match the device "1-1.4", which starts with
      // the same three characters.
      if (std::strlen(names[i]) != length || std::strncmp(names[i], name, length) != 0) continue;
      UsbDevice& device = devices.items[i];
      const long class_code = hex_file(folder, name, "bInterfaceClass", 2);
      const long subclass = hex_file(folder, name, "bInterfaceSubClass", 2);
      const long protocol = hex_file(folder, name, "bInterfaceProtocol", 2);
      if (class_code < 0 || subclass < 0 || protocol < 0 ||
          device.interface_count == usb_interfaces_capacity) {
        break;
      }
      // The last field, driver_works, is true for each interface: no driver is looked up here,
      // which is why read_usb_devices ignores its driver class.
      device.interfaces[device.interface_count++] = {static_cast<unsigned char>(class_code),
                                                     static_cast<unsigned char>(subclass),
                                                     static_cast<unsigned char>(protocol), true};
      break;
    }
  }
  closedir(tree);
  return true;
}

bool read_usb_devices(UsbDevices& devices, const InterfaceClass& /*driver_class*/) {
  return read_usb_tree("/sys/bus/usb/devices", devices);
}

}  // namespace sys
