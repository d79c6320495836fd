#include "phone/choice.hpp"

#include <cstdio>

#include "phone/platform.hpp"
#include "phone/queries.hpp"
#include "screen_texts/texts.hpp"

namespace phone {

const char* choose_phone(Devices& devices) {
  devices = {Attached::none, {}};
  std::FILE* query = open_query(devices_query);
  if (query == nullptr) return texts::reason_unknown;
  devices = read_devices(query);
  if (close_query(query) == not_found) return texts::reason_no_adb;
  switch (devices.attached) {
    case Attached::none:
      return texts::reason_no_device;
    case Attached::several:
      return texts::reason_several;
    case Attached::unauthorized:
      return texts::reason_unauthorized;
    case Attached::other_state:
      return texts::reason_offline;
    case Attached::ready:
      break;
  }
  return nullptr;
}

Cause find_cause(PackageSet not_as_wanted, bool judged_command_failed) {
  Devices devices;
  if (const char* const reason = choose_phone(devices)) return {reason, 0};
  if (not_as_wanted != 0) return {texts::reason_refused, not_as_wanted};
  if (judged_command_failed) return {texts::reason_folder, 0};
  return {texts::reason_unknown, 0};
}

}  // namespace phone
