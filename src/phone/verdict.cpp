#include "phone/verdict.hpp"

#include "adb/queries.hpp"

namespace phone {
namespace {

// A listing of the device adb is aimed at, for the four. A working phone
// always has enabled packages, and so packages at all, so an empty list of
// them means the query never really ran: a legacy shell loses the status of
// one that failed.
bool read_listing(const AdbAccess& adb, const char* query_line, adb::Listing& listing) {
  return sys::succeeded(adb.list_packages(query_line, listing)) && listing.packages > 0;
}

}  // namespace

PhoneState read_phone(const AdbAccess& adb, Wanted wanted) {
  adb::Listing enabled;
  const bool enabled_read = read_listing(adb, adb::enabled_query.text, enabled);
  if (wanted == Wanted::not_enabled) return {enabled_read, enabled.named};
  adb::Listing everything;
  const bool everything_read = read_listing(adb, adb::known_query.text, everything);
  return {enabled_read && everything_read, everything.named & ~enabled.named};
}

bool answered_by_phone(sys::Outcome outcome, bool wrote) {
  return outcome.end == sys::End::exited && (wrote || outcome.status == 0 || outcome.status == 255);
}

Cause cause_on_phone(PackageSet not_as_wanted, const CommandResults& results) {
  // Running again is what finishes a package adb never got to the phone;
  // adb's own words about it are on the console.
  if ((not_as_wanted & results.unanswered) != 0) return {Reason::unknown};
  if (not_as_wanted != 0) return {Reason::refused, not_as_wanted};
  if (results.checked == CheckedResult::failed) return {Reason::folder};
  // Nothing refused and nothing failed: a quiet read, whose words never
  // reach the console, did not come back.
  return {Reason::unread};
}

std::optional<Cause> judge(const AdbAccess& adb, PhoneChoice& choice, const PhoneState& state,
                           const CommandResults& results) {
  if (adb.was_ended()) return cause_of(adb, Reason::adb_silent);
  if (state.read && state.not_as_wanted == 0 && results.checked == CheckedResult::done) return std::nullopt;
  if (const auto gone = cause_if_gone(adb, choice)) return gone;
  // A state that was not read names no packages: the listings it would
  // have come from are not the phone's word.
  return cause_on_phone(state.read ? state.not_as_wanted : 0, results);
}

}  // namespace phone
