/*
 * Names why a run failed, from one quiet device query and then the caller's own findings.
 */
#include "dialogue/reason.hpp"

#include <cstdio>

#include "dialogue/devices.hpp"
#include "dialogue/platform.hpp"
#include "screen_texts/texts.hpp"

namespace dialogue {

Cause find_cause(PackageSet not_as_wanted, bool judged_command_failed) {
  std::FILE* query = open_query(devices_query);
  if (query == nullptr) return {texts::reason_unknown, 0};
  const Attached attached = read_devices(query);
  // The exit code comes only with the close, so a missing adb is ruled out before the devices read
  // are judged.
  if (close_query(query) == not_found) return {texts::reason_no_adb, 0};
  switch (attached) {
    case Attached::none:
      return {texts::reason_no_device, 0};
    case Attached::several:
      return {texts::reason_several, 0};
    case Attached::unauthorized:
      return {texts::reason_unauthorized, 0};
    case Attached::other_state:
      return {texts::reason_offline, 0};
    case Attached::ready:
      break;
  }
  // Packages come before the failed command: with both, only the packages are reported.
  if (not_as_wanted != 0) return {texts::reason_refused, not_as_wanted};
  if (judged_command_failed) return {texts::reason_folder, 0};
  return {texts::reason_unknown, 0};
}

}  // namespace dialogue
