#include "adb/usb.hpp"

#include "system/wait.hpp"

namespace adb {

void wait_for_new_devices() {
  // adb looks for new USB devices about once a second; twice that is time
  // enough for it to have looked and opened the phone.
  sys::wait_ms(2000);
}

}  // namespace adb
