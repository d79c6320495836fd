// The USB devices as the system lists them, and the hexadecimal fields of
// its tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/hex.hpp"
#include "system/usb/usb.hpp"

namespace {

// The system tables' hexadecimal fields, read to their width and no
// further: a value can never outgrow what the field holds.
TEST(HexField, ReadsExactlyItsWidth) {
  struct FieldCase {
    const char* text;
    std::size_t width;
    int value;
  };
  const FieldCase cases[] = {
      {"2717", 4, 0x2717}, {"ff48&REV", 4, 0xff48}, {"FF", 2, 0xff},  {"0A", 2, 0x0a},
      {"13AD", 4, 0x13ad}, {"2717ffffffff", 4, 0x2717}, {"27", 4, -1}, {"27g7", 4, -1},
      {"", 2, -1},         {"-1", 2, -1},         {"ffff", 0, -1},    {"fffff", 5, -1},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(sys::hex_field(c.text, c.width), c.value) << c.text << " " << c.width;
    std::wstring wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(sys::hex_field(wide.c_str(), c.width), c.value) << c.text << " as UTF-16";
  }
}

// Linux's USB tree: devices and their interfaces side by side, each
// interface told with its device's IDs and serial, however deep the hub.
TEST(UsbTree, TellsEachInterfaceWithItsDevice) {
  const std::string tree = testing::TempDir() + "usb_tree_test";
  std::filesystem::remove_all(tree);
  const auto write = [&tree](const std::string& entry, const std::string& file, const std::string& text) {
    std::filesystem::create_directories(tree + "/" + entry);
    std::ofstream(tree + "/" + entry + "/" + file) << text << "\n";
  };
  const auto device = [&write](const std::string& name, const std::string& vendor, const std::string& product) {
    write(name, "idVendor", vendor);
    write(name, "idProduct", product);
  };
  const auto interface_of = [&write](const std::string& name, const std::string& c, const std::string& sc,
                                     const std::string& p) {
    write(name, "bInterfaceClass", c);
    write(name, "bInterfaceSubClass", sc);
    write(name, "bInterfaceProtocol", p);
  };
  device("usb1", "1d6b", "0002");
  interface_of("1-0:1.0", "09", "00", "00");
  device("1-1", "2717", "ff48");
  write("1-1", "serial", "8a7c1d2e");
  interface_of("1-1:1.0", "ff", "ff", "00");
  interface_of("1-1:1.1", "FF", "42", "01");
  device("1-1.4", "046d", "c31c");
  interface_of("1-1.4:1.0", "03", "01", "01");
  // A device whose files cannot be read, one whose vendor has more digits
  // than a vendor can, one whose serial is longer than any, and an
  // interface of no device.
  write("1-2", "idVendor", "2717");
  interface_of("1-2:1.0", "ff", "42", "01");
  device("1-3", "127170000", "ff48");
  interface_of("1-3:1.0", "ff", "42", "01");
  device("1-5", "18d1", "4ee7");
  write("1-5", "serial", std::string(600, 'x'));
  interface_of("1-5:1.0", "ff", "42", "01");
  interface_of("1-9:1.0", "ff", "42", "03");

  std::vector<std::string> seen;
  const sys::UsbVisitor visitor{[](void* context, const sys::UsbInterface& interface_seen) {
                                  char text[64];
                                  std::snprintf(text, sizeof text, "%04x:%04x %02x/%02x/%02x %s",
                                                interface_seen.vendor, interface_seen.product,
                                                interface_seen.class_code, interface_seen.subclass,
                                                interface_seen.protocol, interface_seen.serial);
                                  static_cast<std::vector<std::string>*>(context)->push_back(text);
                                  EXPECT_TRUE(interface_seen.driver_works) << "Linux has no driver to miss";
                                },
                                &seen};
  ASSERT_TRUE(sys::read_usb_tree(tree.c_str(), visitor));
  std::sort(seen.begin(), seen.end());
  // A root hub's interface ("1-0:1.0") names no folder of its device
  // ("usb1"), and is not told: a hub is no phone.
  const std::vector<std::string> expected = {
      "046d:c31c 03/01/01 ",
      "18d1:4ee7 ff/42/01 ",
      "2717:ff48 ff/42/01 8a7c1d2e",
      "2717:ff48 ff/ff/00 8a7c1d2e",
  };
  EXPECT_EQ(seen, expected);
  std::filesystem::remove_all(tree);
  EXPECT_FALSE(sys::read_usb_tree(tree.c_str(), visitor)) << "a tree that is not there cannot be read";
}

}  // namespace
