// How Windows' SetupAPI names a USB device node, read as the USB look needs
// it: the hardware and compatible IDs (strings one after another, an empty
// one last), and the instance ID. Pure text, so that tables on any
// platform hold it; usb_windows.cpp reads the IDs.
//   USB\VID_2717&PID_FF48\8a7c1d2e                  a device's own node
//   USB\VID_2717&PID_FF48&MI_01\7&1a2b3c4d&0&0001   an interface of a
//                                                   composite device
#pragma once

#include <cstddef>
#include <cwchar>

#include "system/hex.hpp"
#include "system/usb/usb.hpp"

namespace sys {

// The hexadecimal field of the width given after a mark in an ID, or -1.
inline int hex_after(const wchar_t* id, const wchar_t* mark, std::size_t width) {
  const wchar_t* at = std::wcsstr(id, mark);
  return at == nullptr ? -1 : hex_field(at + std::wcslen(mark), width);
}

// A node's vendor and product, from its first hardware ID.
inline bool identify(const wchar_t* ids, unsigned& vendor, unsigned& product) {
  const int v = hex_after(ids, L"VID_", 4);
  const int p = hex_after(ids, L"PID_", 4);
  if (v < 0 || p < 0) return false;
  vendor = static_cast<unsigned>(v);
  product = static_cast<unsigned>(p);
  return true;
}

// Whether a node is one interface of a composite device, whose serial is
// its parent's: its hardware ID names the interface.
inline bool is_of_composite(const wchar_t* ids) { return std::wcsstr(ids, L"&MI_") != nullptr; }

// A node that is an interface says its class in its compatible IDs:
// USB\Class_ff&SubClass_42&Prot_01. A composite device's own node has none.
inline bool interface_kind(const wchar_t* ids, UsbInterface& kind) {
  for (const wchar_t* id = ids; *id != L'\0'; id += std::wcslen(id) + 1) {
    const int class_code = hex_after(id, L"Class_", 2);
    const int subclass = hex_after(id, L"SubClass_", 2);
    const int protocol = hex_after(id, L"Prot_", 2);
    if (std::wcsstr(id, L"DevClass_") != nullptr || class_code < 0 || subclass < 0 || protocol < 0) {
      continue;
    }
    kind.class_code = static_cast<unsigned char>(class_code);
    kind.subclass = static_cast<unsigned char>(subclass);
    kind.protocol = static_cast<unsigned char>(protocol);
    return true;
  }
  return false;
}

// The serial a device's own instance ID ends with, as ASCII (a character
// that is none as "?"), cut to the room: the part after its last backslash
// (USB\VID_2717&PID_FF48\a1b2c3d4); none where Windows made that part up
// itself (5&2a3b4c5&0&1), as for a device that gives no serial.
inline void serial_of(const wchar_t* instance, char* serial, std::size_t room) {
  serial[0] = '\0';
  const wchar_t* const last = std::wcsrchr(instance, L'\\');
  if (last == nullptr || std::wcschr(last, L'&') != nullptr) return;
  std::size_t length = 0;
  for (const wchar_t* c = last + 1; *c != L'\0' && length + 1 < room; ++c) {
    serial[length++] = *c >= 0x20 && *c < 0x7F ? static_cast<char>(*c) : '?';
  }
  serial[length] = '\0';
}

// Instance IDs as Windows compares them: letters in either case.
inline bool same_id(const wchar_t* a, const wchar_t* b) {
  const auto folded = [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
  for (; *a != L'\0' && folded(*a) == folded(*b); ++a, ++b) {
  }
  return *a == L'\0' && *b == L'\0';
}

}  // namespace sys
