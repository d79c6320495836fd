// The USB devices as Linux's sysfs lists them: each interface "1-1:1.0"
// beside its device "1-1", in no order of the tree's own.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "system/hex.hpp"
#include "system/usb/usb.hpp"

namespace sys {
namespace {

// The first line of a file of the tree, without its line end; false where
// it cannot be read or is longer than the room.
bool line_of(const char* folder, const char* entry, std::size_t entry_length, const char* file,
             char* line, std::size_t room) {
  char path[512];
  const int size = std::snprintf(path, sizeof path, "%s/%.*s/%s", folder, static_cast<int>(entry_length),
                                 entry, file);
  if (size < 0 || static_cast<std::size_t>(size) >= sizeof path) return false;
  std::FILE* in = std::fopen(path, "r");
  if (in == nullptr) return false;
  const bool read = std::fgets(line, static_cast<int>(room), in) != nullptr;
  std::fclose(in);
  if (!read) return false;
  const std::size_t length = std::strcspn(line, "\n");
  // A line that did not fit is not the whole value.
  if (line[length] != '\n' && length + 1 == room) return false;
  line[length] = '\0';
  return true;
}

// A file that holds a hexadecimal field of the width given, or -1.
int hex_file(const char* folder, const char* entry, std::size_t entry_length, const char* file,
             std::size_t width) {
  char line[8];
  if (!line_of(folder, entry, entry_length, file, line, sizeof line)) return -1;
  return hex_whole(line, width);
}

}  // namespace

bool read_usb_tree(const char* folder, const UsbVisitor& visitor) {
  DIR* const tree = opendir(folder);
  if (tree == nullptr) return false;
  while (const dirent* entry = readdir(tree)) {
    const char* const name = entry->d_name;
    const char* const colon = std::strchr(name, ':');
    if (colon == nullptr) continue;
    // The device's own files, then the interface's.
    const auto device_length = static_cast<std::size_t>(colon - name);
    const int vendor = hex_file(folder, name, device_length, "idVendor", 4);
    const int product = hex_file(folder, name, device_length, "idProduct", 4);
    const std::size_t whole = std::strlen(name);
    const int class_code = hex_file(folder, name, whole, "bInterfaceClass", 2);
    const int subclass = hex_file(folder, name, whole, "bInterfaceSubClass", 2);
    const int protocol = hex_file(folder, name, whole, "bInterfaceProtocol", 2);
    if (vendor < 0 || product < 0 || class_code < 0 || subclass < 0 || protocol < 0) continue;
    // Far longer than any serial a device gives; one that is longer, or
    // absent, is none adb could list either.
    char serial[513];
    if (!line_of(folder, name, device_length, "serial", serial, sizeof serial)) serial[0] = '\0';
    visitor.seen(visitor.context,
                 {static_cast<unsigned>(vendor), static_cast<unsigned>(product), serial,
                  static_cast<unsigned char>(class_code), static_cast<unsigned char>(subclass),
                  static_cast<unsigned char>(protocol), true});
  }
  closedir(tree);
  return true;
}

bool read_usb_devices(const UsbVisitor& visitor, const InterfaceClass& /*driver_class*/) {
  return read_usb_tree("/sys/bus/usb/devices", visitor);
}

}  // namespace sys
