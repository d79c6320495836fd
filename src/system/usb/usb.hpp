// The USB devices the computer sees, with their interfaces, read without
// administrator rights and without waiting on any device: what tells a
// charge-only cable from a phone whose debugging is off, whatever adb lists.
#pragma once

namespace sys {

// A device interface class, as Windows names one by its GUID.
struct InterfaceClass {
  unsigned long data1;
  unsigned short data2;
  unsigned short data3;
  unsigned char data4[8];
};

// One interface of a USB device attached now.
struct UsbInterface {
  unsigned vendor;   // the device's
  unsigned product;  // the device's
  // The device's serial number, as adb names a device by it; empty where
  // the device shows none.
  const char* serial;
  unsigned char class_code;
  unsigned char subclass;
  unsigned char protocol;
  // Windows: the interface's device has a driver with no problem, and it
  // shows an interface of the class the look was asked about. Elsewhere a
  // device needs no such driver: always true.
  bool driver_works;
};

// What is told each interface as it is read; nothing is kept, so a computer
// with any number of devices is read whole.
struct UsbVisitor {
  void (*seen)(void* context, const UsbInterface& interface_seen);
  void* context;
};

// Tells the visitor every interface of every device attached now; false
// where the system's list cannot be read.
bool read_usb_devices(const UsbVisitor& visitor, const InterfaceClass& driver_class);

#ifndef _WIN32
// The same from a tree laid out as Linux's /sys/bus/usb/devices: a device
// "1-1" (idVendor, idProduct, serial where it has one) and its interfaces
// "1-1:1.0", "1-1:1.1" beside it (bInterfaceClass, bInterfaceSubClass,
// bInterfaceProtocol), the numbers in hexadecimal.
bool read_usb_tree(const char* folder, const UsbVisitor& visitor);
#endif

}  // namespace sys
