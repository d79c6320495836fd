// The USB devices as Windows' SetupAPI lists them. setupapi.dll is loaded
// from the system folder only when needed. A composite device's interfaces
// are device nodes of their own (USB\VID_2717&PID_FF48&MI_01\...), each
// with the interface's class in its compatible IDs: they are grouped with
// their device by vendor and product.
#include <windows.h>
#include <setupapi.h>

#include <cwchar>

#include "system/hex.hpp"
#include "system/system_library.hpp"
#include "system/usb.hpp"

namespace sys {
namespace {

using GetClassDevs = HDEVINFO(WINAPI*)(const GUID*, PCWSTR, HWND, DWORD);
using EnumDeviceInfo = BOOL(WINAPI*)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
using GetRegistryProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD);
using GetDeviceProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, const void*, PULONG, PBYTE, DWORD,
                                        PDWORD, DWORD);
using DestroyList = BOOL(WINAPI*)(HDEVINFO);

struct SetupApi {
  GetClassDevs get_class_devs;
  EnumDeviceInfo enum_device_info;
  GetRegistryProperty get_registry_property;
  GetDeviceProperty get_device_property;
  DestroyList destroy_list;
};

// DEVPKEY_Device_ProblemCode, as a DEVPROPKEY lays it out.
struct PropertyKey {
  GUID category;
  ULONG id;
};
constexpr PropertyKey problem_code_key{
    {0x4340A6C5, 0x93FA, 0x4706, {0x97, 0x2C, 0x7B, 0x64, 0x80, 0x08, 0xA5, 0xA7}}, 3};

// An ID list's bytes: strings of UTF-16, the last one empty.
constexpr DWORD ids_capacity = 4096;

// The hexadecimal field of the width given after a mark in an ID, or -1.
int hex_after(const wchar_t* id, const wchar_t* mark, std::size_t width) {
  const wchar_t* at = std::wcsstr(id, mark);
  return at == nullptr ? -1 : hex_field(at + std::wcslen(mark), width);
}

// A node's vendor and product, from its first hardware ID.
bool identify(const wchar_t* ids, unsigned& vendor, unsigned& product) {
  const int v = hex_after(ids, L"VID_", 4);
  const int p = hex_after(ids, L"PID_", 4);
  if (v < 0 || p < 0) return false;
  vendor = static_cast<unsigned>(v);
  product = static_cast<unsigned>(p);
  return true;
}

// A node that is an interface says its class in its compatible IDs:
// USB\Class_ff&SubClass_42&Prot_01. A composite device's own node has none.
bool interface_kind(const wchar_t* ids, UsbInterface& kind) {
  for (const wchar_t* id = ids; *id != L'\0'; id += std::wcslen(id) + 1) {
    const int class_code = hex_after(id, L"Class_", 2);
    const int subclass = hex_after(id, L"SubClass_", 2);
    const int protocol = hex_after(id, L"Prot_", 2);
    if (std::wcsstr(id, L"DevClass_") != nullptr || class_code < 0 || subclass < 0 || protocol < 0) {
      continue;
    }
    kind = {static_cast<unsigned char>(class_code), static_cast<unsigned char>(subclass),
            static_cast<unsigned char>(protocol), false};
    return true;
  }
  return false;
}

// A property's strings, ended by two NULs past the size Windows gives: a
// value stored without its own NULs, or cut short, carries nothing of the
// node read before.
bool ids_of(const SetupApi& api, HDEVINFO list, SP_DEVINFO_DATA& node, DWORD property, wchar_t* ids) {
  DWORD type = 0;
  DWORD size = 0;
  const bool read = api.get_registry_property(list, &node, property, &type, reinterpret_cast<PBYTE>(ids),
                                              (ids_capacity - 2) * sizeof(wchar_t), &size) != 0;
  const DWORD length = read && size / sizeof(wchar_t) <= ids_capacity - 2 ? size / sizeof(wchar_t) : 0;
  ids[length] = L'\0';
  ids[length + 1] = L'\0';
  return read;
}

// Vendors and products that show an interface of the class: adb finds a
// phone through its driver's interface alone.
struct ClassDevices {
  unsigned ids[usb_devices_capacity][2];
  std::size_t count;
};

void read_class_devices(const SetupApi& api, const InterfaceClass& driver_class, ClassDevices& with_interface) {
  with_interface.count = 0;
  GUID guid;
  guid.Data1 = driver_class.data1;
  guid.Data2 = driver_class.data2;
  guid.Data3 = driver_class.data3;
  for (int i = 0; i < 8; ++i) guid.Data4[i] = driver_class.data4[i];
  const HDEVINFO list = api.get_class_devs(&guid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
  if (list == INVALID_HANDLE_VALUE) return;
  static wchar_t ids[ids_capacity];
  SP_DEVINFO_DATA node{};
  node.cbSize = sizeof node;
  for (DWORD i = 0; api.enum_device_info(list, i, &node) != 0 && with_interface.count < usb_devices_capacity; ++i) {
    unsigned vendor = 0;
    unsigned product = 0;
    if (ids_of(api, list, node, SPDRP_HARDWAREID, ids) && identify(ids, vendor, product)) {
      with_interface.ids[with_interface.count][0] = vendor;
      with_interface.ids[with_interface.count++][1] = product;
    }
  }
  api.destroy_list(list);
}

bool shows_the_class(const ClassDevices& with_interface, unsigned vendor, unsigned product) {
  for (std::size_t i = 0; i < with_interface.count; ++i) {
    if (with_interface.ids[i][0] == vendor && with_interface.ids[i][1] == product) return true;
  }
  return false;
}

// Whether the node has a driver installed and working.
bool driver_works(const SetupApi& api, HDEVINFO list, SP_DEVINFO_DATA& node) {
  static wchar_t service[ids_capacity];
  if (!ids_of(api, list, node, SPDRP_SERVICE, service) || service[0] == L'\0') return false;
  ULONG type = 0;
  DWORD problem = 0;
  // No problem code at all is no problem.
  if (api.get_device_property(list, &node, &problem_code_key, &type, reinterpret_cast<PBYTE>(&problem),
                              sizeof problem, nullptr, 0) == 0) {
    return true;
  }
  return problem == 0;
}

UsbDevice* device_for(UsbDevices& devices, unsigned vendor, unsigned product) {
  for (std::size_t i = 0; i < devices.count; ++i) {
    if (devices.items[i].vendor == vendor && devices.items[i].product == product) return &devices.items[i];
  }
  if (devices.count == usb_devices_capacity) return nullptr;
  UsbDevice& device = devices.items[devices.count++];
  device.vendor = vendor;
  device.product = product;
  device.interface_count = 0;
  return &device;
}

}  // namespace

bool read_usb_devices(UsbDevices& devices, const InterfaceClass& driver_class) {
  devices.count = 0;
  const HMODULE library = system_library(L"setupapi.dll");
  if (library == nullptr) return false;
  const SetupApi api{function_of<GetClassDevs>(library, "SetupDiGetClassDevsW"),
                     function_of<EnumDeviceInfo>(library, "SetupDiEnumDeviceInfo"),
                     function_of<GetRegistryProperty>(library, "SetupDiGetDeviceRegistryPropertyW"),
                     function_of<GetDeviceProperty>(library, "SetupDiGetDevicePropertyW"),
                     function_of<DestroyList>(library, "SetupDiDestroyDeviceInfoList")};
  bool read = false;
  if (api.get_class_devs != nullptr && api.enum_device_info != nullptr &&
      api.get_registry_property != nullptr && api.get_device_property != nullptr &&
      api.destroy_list != nullptr) {
    static ClassDevices with_interface;
    read_class_devices(api, driver_class, with_interface);
    const HDEVINFO list = api.get_class_devs(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    read = list != INVALID_HANDLE_VALUE;
    static wchar_t ids[ids_capacity];
    SP_DEVINFO_DATA node{};
    node.cbSize = sizeof node;
    for (DWORD i = 0; read && api.enum_device_info(list, i, &node) != 0; ++i) {
      unsigned vendor = 0;
      unsigned product = 0;
      if (!ids_of(api, list, node, SPDRP_HARDWAREID, ids) || !identify(ids, vendor, product)) continue;
      UsbDevice* const device = device_for(devices, vendor, product);
      UsbInterface kind{};
      if (device == nullptr || !ids_of(api, list, node, SPDRP_COMPATIBLEIDS, ids) ||
          !interface_kind(ids, kind) || device->interface_count == usb_interfaces_capacity) {
        continue;
      }
      kind.driver_works = driver_works(api, list, node) && shows_the_class(with_interface, vendor, product);
      device->interfaces[device->interface_count++] = kind;
    }
    if (read) api.destroy_list(list);
  }
  FreeLibrary(library);
  return read;
}

}  // namespace sys
