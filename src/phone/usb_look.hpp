// Why adb lists no phone, from what the computer sees on USB.
#pragma once

#include <optional>

#include "phone/words.hpp"
#include "system/usb/usb.hpp"

namespace phone {

// What the computer's USB devices say where adb lists no phone: a phone in
// Fastboot, one whose debugging interface lacks a working driver, one adb
// still does not list (another program has claimed it), one with debugging
// off; the first of these that any device is in, each judged as it is read.
// A device whose serial adb lists is none of them. No value where none is,
// or where the devices cannot be read.
std::optional<Reason> usb_reason(bool (*read_usb)(const sys::UsbVisitor& visitor), const Listed& listed);

}  // namespace phone
