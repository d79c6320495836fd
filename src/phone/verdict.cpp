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

CheckedResult checked(adb::Presence presence) {
  switch (presence) {
    case adb::Presence::absent:
      return CheckedResult::done;
    case adb::Presence::listed:
      return CheckedResult::failed;
    case adb::Presence::unsaid:
      break;
  }
  return CheckedResult::unproven;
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

CheckedResult check_removals(const AdbAccess& adb, Removals removals) {
  CheckedResult result = CheckedResult::done;
  for (std::size_t i = 0; i < removals.size && !adb.was_ended(); ++i) {
    const CheckedResult each = checked(adb.check_path(removals.items[i].check));
    if (each == CheckedResult::failed) {
      result = CheckedResult::failed;
    } else if (each == CheckedResult::unproven && result == CheckedResult::done) {
      result = CheckedResult::unproven;
    }
  }
  return result;
}

bool done(const PhoneState& state, const CommandResults& results) {
  return state.read && state.not_as_wanted == 0 && results.checked == CheckedResult::done;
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

std::optional<Cause> final_verdict(const AdbAccess& adb, const Computer& computer, const PhoneChoice& choice,
                                   const Reading& reading, PhoneState state, CommandResults results) {
  static LaterLooks later;
  later.left_out.count = 0;
  later.waited = 0;
  for (bool back = false;; back = true) {
    // Back after a slip: the phone is read again, and sent nothing again.
    if (back) {
      results.checked = check_removals(adb, reading.removals);
      state = read_phone(adb, reading.wanted);
    }
    if (!adb.was_ended() && done(state, results)) return std::nullopt;
    // Where a call was ended, the look names adb that stopped answering,
    // before anything the state says.
    const Look look = cause_if_gone(adb, computer, choice, later);
    // A state that was not read names no packages: the listings it would
    // have come from are not the phone's word.
    if (!look.cause) return cause_on_phone(state.read ? state.not_as_wanted : 0, results);
    // Each wait is a kind of moment not waited for before, so the looks
    // end.
    if (const auto away = cause_after_a_slip(adb, computer, choice, later, look)) return away;
  }
}

}  // namespace phone
