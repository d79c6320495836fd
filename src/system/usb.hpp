// The USB devices the computer sees, with their interfaces, read without
// administrator rights and without waiting on any device: what tells a
// charge-only cable from a phone whose debugging is off, whatever adb lists.
#pragma once

#include <cstddef>

namespace sys {

// A device interface class, as Windows names one by its GUID.
struct InterfaceClass {
  unsigned long data1;
  unsigned short data2;
  unsigned short data3;
  unsigned char data4[8];
};

struct UsbInterface {
  unsigned char class_code;
  unsigned char subclass;
  unsigned char protocol;
  // Windows: the interface's device has a driver with no problem, and it
  // shows an interface of the class the look was asked about. Elsewhere a
  // device needs no such driver: always true.
  bool driver_works;
};

// More than a phone shows in any of its modes; any past these are not kept.
inline constexpr std::size_t usb_interfaces_capacity = 16;

struct UsbDevice {
  unsigned vendor;
  unsigned product;
  UsbInterface interfaces[usb_interfaces_capacity];
  std::size_t interface_count;
};

// More than a computer has attached, hubs and all; any past these are not
// kept.
inline constexpr std::size_t usb_devices_capacity = 64;

struct UsbDevices {
  UsbDevice items[usb_devices_capacity];
  std::size_t count;
};

// The devices attached now; false where the system's list cannot be read.
// Two identical devices may come as one.
bool read_usb_devices(UsbDevices& devices, const InterfaceClass& driver_class);

#ifndef _WIN32
// The same from a tree laid out as Linux's /sys/bus/usb/devices: a device
// "1-1" (idVendor, idProduct) and its interfaces "1-1:1.0", "1-1:1.1"
// beside it (bInterfaceClass, bInterfaceSubClass, bInterfaceProtocol), all
// in hexadecimal.
bool read_usb_tree(const char* folder, UsbDevices& devices);
#endif

}  // namespace sys
