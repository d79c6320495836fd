// The USB devices as Windows' SetupAPI lists them. setupapi.dll is loaded
// from the system folder only when needed. A composite device's interfaces
// are device nodes of their own (USB\VID_2717&PID_FF48&MI_01\...), each with
// the interface's class in its compatible IDs and the device's own node
// (USB\VID_2717&PID_FF48\<serial>) as its parent.
#include <windows.h>
#include <setupapi.h>

#include <cwchar>

#include "system/usb/usb.hpp"
#include "system/usb/usb_rules.hpp"
#include "system/windows/system_library.hpp"

namespace sys {
namespace {

using GetClassDevs = HDEVINFO(WINAPI*)(const GUID*, PCWSTR, HWND, DWORD);
using EnumDeviceInfo = BOOL(WINAPI*)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
using GetRegistryProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD);
using GetDeviceProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, const void*, PULONG, PBYTE, DWORD,
                                        PDWORD, DWORD);
using GetInstanceId = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, PWSTR, DWORD, PDWORD);
using DestroyList = BOOL(WINAPI*)(HDEVINFO);

struct SetupApi {
  GetClassDevs get_class_devs;
  EnumDeviceInfo enum_device_info;
  GetRegistryProperty get_registry_property;
  GetDeviceProperty get_device_property;
  GetInstanceId get_instance_id;
  DestroyList destroy_list;
};

// A DEVPROPKEY, as SetupDiGetDevicePropertyW takes one.
struct PropertyKey {
  GUID category;
  ULONG id;
};
constexpr GUID device_properties{0x4340A6C5, 0x93FA, 0x4706, {0x97, 0x2C, 0x7B, 0x64, 0x80, 0x08, 0xA5, 0xA7}};
constexpr PropertyKey problem_code_key{device_properties, 3};  // DEVPKEY_Device_ProblemCode
constexpr PropertyKey parent_key{device_properties, 8};        // DEVPKEY_Device_Parent

// An ID list's room: strings of UTF-16, the last one empty.
constexpr DWORD ids_capacity = 4096;
// A device instance ID's room: MAX_DEVICE_ID_LEN, and its NUL.
constexpr DWORD instance_capacity = 201;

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

bool instance_of(const SetupApi& api, HDEVINFO list, SP_DEVINFO_DATA& node, wchar_t* id) {
  id[0] = L'\0';
  return api.get_instance_id(list, &node, id, instance_capacity, nullptr) != 0;
}

// The instance ID of the node's parent, a composite device's own node.
bool parent_of(const SetupApi& api, HDEVINFO list, SP_DEVINFO_DATA& node, wchar_t* id) {
  ULONG type = 0;
  DWORD size = 0;
  const DWORD room = (instance_capacity - 1) * sizeof(wchar_t);
  const bool read = api.get_device_property(list, &node, &parent_key, &type, reinterpret_cast<PBYTE>(id),
                                            room, &size, 0) != 0;
  id[read && size <= room ? size / sizeof(wchar_t) : 0] = L'\0';
  return read;
}

// Whether the node shows an interface of the class: adb finds a phone
// through its driver's interface alone.
bool shows_the_class(const SetupApi& api, HDEVINFO with_class, const wchar_t* instance) {
  if (with_class == INVALID_HANDLE_VALUE) return false;
  static wchar_t id[instance_capacity];
  SP_DEVINFO_DATA node{};
  node.cbSize = sizeof node;
  for (DWORD i = 0; api.enum_device_info(with_class, i, &node) != 0; ++i) {
    if (instance_of(api, with_class, node, id) && same_id(id, instance)) return true;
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

// Tells the visitor each node of the list that is an interface.
void visit(const SetupApi& api, HDEVINFO list, HDEVINFO with_class, const UsbVisitor& visitor) {
  static wchar_t ids[ids_capacity];
  static wchar_t instance[instance_capacity];
  static wchar_t device_instance[instance_capacity];
  static char serial[instance_capacity];
  SP_DEVINFO_DATA node{};
  node.cbSize = sizeof node;
  for (DWORD i = 0; api.enum_device_info(list, i, &node) != 0; ++i) {
    UsbInterface seen{0, 0, serial, 0, 0, 0, false};
    if (!ids_of(api, list, node, SPDRP_HARDWAREID, ids) || !identify(ids, seen.vendor, seen.product)) continue;
    const bool of_composite = is_of_composite(ids);
    if (!ids_of(api, list, node, SPDRP_COMPATIBLEIDS, ids) || !interface_kind(ids, seen) ||
        !instance_of(api, list, node, instance)) {
      continue;
    }
    // The serial is the device's: a composite device's own node, its
    // interfaces' parent, carries it.
    const wchar_t* device = instance;
    if (of_composite) device = parent_of(api, list, node, device_instance) ? device_instance : L"";
    serial_of(device, serial, sizeof serial);
    seen.driver_works = driver_works(api, list, node) && shows_the_class(api, with_class, instance);
    visitor.seen(visitor.context, seen);
  }
}

}  // namespace

bool read_usb_devices(const UsbVisitor& visitor, const InterfaceClass& driver_class) {
  // Declared before the device lists, so that it goes after them: they are
  // destroyed by its own function.
  const Library library(L"setupapi.dll");
  if (!library.held()) return false;
  const SetupApi api{function_of<GetClassDevs>(library.get(), "SetupDiGetClassDevsW"),
                     function_of<EnumDeviceInfo>(library.get(), "SetupDiEnumDeviceInfo"),
                     function_of<GetRegistryProperty>(library.get(), "SetupDiGetDeviceRegistryPropertyW"),
                     function_of<GetDeviceProperty>(library.get(), "SetupDiGetDevicePropertyW"),
                     function_of<GetInstanceId>(library.get(), "SetupDiGetDeviceInstanceIdW"),
                     function_of<DestroyList>(library.get(), "SetupDiDestroyDeviceInfoList")};
  if (api.get_class_devs == nullptr || api.enum_device_info == nullptr || api.get_registry_property == nullptr ||
      api.get_device_property == nullptr || api.get_instance_id == nullptr || api.destroy_list == nullptr) {
    return false;
  }
  GUID guid;
  guid.Data1 = driver_class.data1;
  guid.Data2 = driver_class.data2;
  guid.Data3 = driver_class.data3;
  for (int i = 0; i < 8; ++i) guid.Data4[i] = driver_class.data4[i];
  const Owned<HDEVINFO> with_class(
      api.destroy_list, api.get_class_devs(&guid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT));
  const Owned<HDEVINFO> list(api.destroy_list,
                             api.get_class_devs(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT));
  if (!list.held()) return false;
  visit(api, list.get(), with_class.get(), visitor);
  return true;
}

}  // namespace sys
