// The USB devices as Linux's sysfs lists them.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "system/usb.hpp"

namespace sys {
namespace {

// A device's name in the tree ("1-1.4", "usb2"), far longer than any.
constexpr std::size_t name_capacity = 64;

// A whole hexadecimal value from a one-line file, or -1.
long hex_file(const char* folder, const char* entry, const char* file) {
  char path[512];
  if (std::snprintf(path, sizeof path, "%s/%s/%s", folder, entry, file) >= static_cast<int>(sizeof path)) {
    return -1;
  }
  std::FILE* in = std::fopen(path, "r");
  if (in == nullptr) return -1;
  long value = 0;
  int digits = 0;
  for (int c = std::getc(in); c != EOF && c != '\n' && digits <= 8; c = std::getc(in), ++digits) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) {
      digits = 9;
      break;
    }
    value = value * 16 + digit;
  }
  std::fclose(in);
  return digits == 0 || digits > 8 ? -1 : value;
}

}  // namespace

bool read_usb_tree(const char* folder, UsbDevices& devices) {
  devices.count = 0;
  DIR* const tree = opendir(folder);
  if (tree == nullptr) return false;
  static char names[usb_devices_capacity][name_capacity];
  // The devices first, then their interfaces, as the tree lists them in no
  // order of its own.
  while (const dirent* entry = readdir(tree)) {
    const char* const name = entry->d_name;
    if (name[0] == '.' || std::strchr(name, ':') != nullptr || std::strlen(name) >= name_capacity ||
        devices.count == usb_devices_capacity) {
      continue;
    }
    const long vendor = hex_file(folder, name, "idVendor");
    const long product = hex_file(folder, name, "idProduct");
    if (vendor < 0 || product < 0) continue;
    UsbDevice& device = devices.items[devices.count];
    device.vendor = static_cast<unsigned>(vendor);
    device.product = static_cast<unsigned>(product);
    device.interface_count = 0;
    std::memcpy(names[devices.count++], name, std::strlen(name) + 1);
  }
  rewinddir(tree);
  while (const dirent* entry = readdir(tree)) {
    const char* const name = entry->d_name;
    const char* const colon = std::strchr(name, ':');
    if (colon == nullptr) continue;
    const auto length = static_cast<std::size_t>(colon - name);
    for (std::size_t i = 0; i < devices.count; ++i) {
      if (std::strlen(names[i]) != length || std::strncmp(names[i], name, length) != 0) continue;
      UsbDevice& device = devices.items[i];
      const long class_code = hex_file(folder, name, "bInterfaceClass");
      const long subclass = hex_file(folder, name, "bInterfaceSubClass");
      const long protocol = hex_file(folder, name, "bInterfaceProtocol");
      if (class_code < 0 || class_code > 0xFF || subclass < 0 || subclass > 0xFF || protocol < 0 ||
          protocol > 0xFF || device.interface_count == usb_interfaces_capacity) {
        break;
      }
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
