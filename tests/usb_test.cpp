// The USB devices as the system lists them, SetupAPI's IDs, and the
// hexadecimal fields of the system's tables.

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
#include "system/usb/usb_rules.hpp"

namespace {

// The system tables' hexadecimal fields, read to their width and no
// further: a value can never outgrow what the field holds.
// A text that is one field, a sysfs file's line or a TCP table's column,
// is exactly its width.
TEST(HexField, ReadsExactlyItsWidth) {
  struct FieldCase {
    const char* text;
    std::size_t width;
    int value;
    int whole;  // where the text is the field and nothing more
  };
  const FieldCase cases[] = {
      {"2717", 4, 0x2717, 0x2717}, {"ff48&REV", 4, 0xff48, -1}, {"FF", 2, 0xff, 0xff},
      {"0A", 2, 0x0a, 0x0a},       {"13AD", 4, 0x13ad, 0x13ad}, {"2717ffffffff", 4, 0x2717, -1},
      {"27", 4, -1, -1},           {"27g7", 4, -1, -1},         {"", 2, -1, -1},
      {"-1", 2, -1, -1},           {"ffff", 0, -1, -1},         {"fffff", 5, -1, -1},
      {"0A ", 2, 0x0a, -1},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(sys::hex_field(c.text, c.width), c.value) << c.text << " " << c.width;
    EXPECT_EQ(sys::hex_whole(c.text, c.width), c.whole) << c.text << " " << c.width;
    std::wstring wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(sys::hex_field(wide.c_str(), c.width), c.value) << c.text << " as UTF-16";
  }
}

// A string list as SetupAPI gives it: strings one after another, an empty
// one last.
std::wstring id_list(const std::vector<std::wstring>& ids) {
  std::wstring list;
  for (const std::wstring& id : ids) list += id + L'\0';
  return list + L'\0';
}

// IDs as Windows writes them for real phones: each node's vendor, product
// and class, whether it is an interface of a composite device, and the
// serial its instance ID carries.
TEST(SetupApiIds, NameTheDeviceItsInterfaceAndItsSerial) {
  struct IdCase {
    const char* name;
    std::vector<std::wstring> hardware;
    std::vector<std::wstring> compatible;
    const wchar_t* instance;
    bool identified;
    unsigned vendor, product;
    bool composite;
    bool interface_seen;
    unsigned char class_code, subclass, protocol;
    const char* serial;
  };
  const IdCase cases[] = {
      {"phone_alone_with_its_serial",
       {L"USB\\VID_2717&PID_FF68&REV_0409", L"USB\\VID_2717&PID_FF68"},
       {L"USB\\Class_ff&SubClass_42&Prot_01", L"USB\\Class_ff&SubClass_42", L"USB\\Class_ff"},
       L"USB\\VID_2717&PID_FF68\\8a7c1d2e", true, 0x2717, 0xff68, false, true, 0xff, 0x42, 0x01,
       "8a7c1d2e"},
      // Lower-case letters are the device's own, and kept.
      {"serial_in_lower_case", {L"USB\\VID_18D1&PID_4EE7"}, {L"USB\\Class_ff&SubClass_42&Prot_03"},
       L"USB\\VID_18D1&PID_4EE7\\a1b2c3d4e5", true, 0x18d1, 0x4ee7, false, true, 0xff, 0x42, 0x03,
       "a1b2c3d4e5"},
      // A device that gives no serial: Windows makes the name up, with &.
      {"no_serial", {L"USB\\VID_2717&PID_FF40"}, {L"USB\\Class_ff&SubClass_ff&Prot_00"},
       L"USB\\VID_2717&PID_FF40\\5&2A3B4C5&0&1", true, 0x2717, 0xff40, false, true, 0xff, 0xff, 0x00, ""},
      // A composite device's interface: named by its parent, whose serial
      // this node's made-up name is not.
      {"composite_interface",
       {L"USB\\VID_2717&PID_FF48&REV_0409&MI_01", L"USB\\VID_2717&PID_FF48&MI_01"},
       {L"USB\\Class_ff&SubClass_42&Prot_01", L"USB\\Class_ff&SubClass_42", L"USB\\Class_ff"},
       L"USB\\VID_2717&PID_FF48&MI_01\\7&1A2B3C4D&0&0001", true, 0x2717, 0xff48, true, true, 0xff, 0x42,
       0x01, ""},
      // The composite device's own node is no interface.
      {"composite_device_itself", {L"USB\\VID_2717&PID_FF48&REV_0409", L"USB\\VID_2717&PID_FF48"},
       {L"USB\\DevClass_00&SubClass_00&Prot_00", L"USB\\DevClass_00&SubClass_00", L"USB\\COMPOSITE"},
       L"USB\\VID_2717&PID_FF48\\8a7c1d2e", true, 0x2717, 0xff48, false, false, 0, 0, 0, "8a7c1d2e"},
      {"root_hub", {L"USB\\ROOT_HUB30&VID8086&PID7AE0", L"USB\\ROOT_HUB30"}, {},
       L"USB\\ROOT_HUB30\\4&1B2C3D4E&0&0", false, 0, 0, false, false, 0, 0, 0, ""},
      // No serial part at all, and one past any serial adb prints, cut to
      // the room; a character ASCII lacks is no serial's.
      {"instance_without_serial", {L"USB\\VID_2717&PID_FF68"}, {}, L"USB\\VID_2717&PID_FF68", true, 0x2717,
       0xff68, false, false, 0, 0, 0, ""},
      {"long_serial", {L"USB\\VID_2717&PID_FF68"}, {}, L"USB\\VID_2717&PID_FF68\\0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       true, 0x2717, 0xff68, false, false, 0, 0, 0, "0123456789ABCDEFGHIJKLMNOPQRSTU"},
      {"serial_beyond_ascii", {L"USB\\VID_2717&PID_FF68"}, {}, L"USB\\VID_2717&PID_FF68\\ab\u00e9c", true,
       0x2717, 0xff68, false, false, 0, 0, 0, "ab?c"},
  };
  for (const IdCase& c : cases) {
    const std::wstring hardware = id_list(c.hardware);
    const std::wstring compatible = id_list(c.compatible);
    unsigned vendor = 0;
    unsigned product = 0;
    ASSERT_EQ(sys::identify(hardware.c_str(), vendor, product), c.identified) << c.name;
    if (c.identified) {
      EXPECT_EQ(vendor, c.vendor) << c.name;
      EXPECT_EQ(product, c.product) << c.name;
    }
    EXPECT_EQ(sys::is_of_composite(hardware.c_str()), c.composite) << c.name;
    sys::UsbInterface kind{};
    ASSERT_EQ(sys::interface_kind(compatible.c_str(), kind), c.interface_seen) << c.name;
    if (c.interface_seen) {
      EXPECT_EQ(kind.class_code, c.class_code) << c.name;
      EXPECT_EQ(kind.subclass, c.subclass) << c.name;
      EXPECT_EQ(kind.protocol, c.protocol) << c.name;
    }
    char serial[32];
    sys::serial_of(c.instance, serial, sizeof serial);
    EXPECT_STREQ(serial, c.serial) << c.name;
  }
}

// Windows compares instance IDs without regard to case: the interface the
// driver's class lists is the node's, however each spells it.
TEST(SetupApiIds, AreTheSameInEitherCase) {
  EXPECT_TRUE(sys::same_id(L"USB\\VID_2717&PID_FF48&MI_01\\7&1a2b3c4d&0&0001",
                           L"USB\\VID_2717&PID_FF48&MI_01\\7&1A2B3C4D&0&0001"));
  EXPECT_FALSE(sys::same_id(L"USB\\VID_2717&PID_FF48\\8a7c1d2e", L"USB\\VID_2717&PID_FF48\\8a7c1d2f"));
  EXPECT_FALSE(sys::same_id(L"USB\\VID_2717&PID_FF48\\8a7c1d2e", L"USB\\VID_2717&PID_FF48\\8a7c1d2"));
  EXPECT_FALSE(sys::same_id(L"USB\\VID_2717&PID_FF48\\8a7c1d2", L"USB\\VID_2717&PID_FF48\\8a7c1d2e"));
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
