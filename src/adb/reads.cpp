/*
 * Each function opens a query, has a parser read its pipe to the end, then closes it, which yields
 * the Outcome.
 */
#include "adb/reads.hpp"

namespace adb {

Outcome list_devices(DeviceList& list) {
  // Only the counts are reset; without a pipe, items keeps its old contents.
  list.count = 0;
  list.emulators = 0;
  Query query;
  open_query(devices_query.text, query);
  if (query.output != nullptr) list = read_devices(query.output);
  return adb::close_query(query);
}

Outcome list_packages(const char* query_line, const char* const* names, std::size_t count,
                      Listing& listing) {
  listing = Listing{};
  Query query;
  open_query(query_line, query);
  if (query.output != nullptr) listing = read_listing(query.output, names, count);
  return adb::close_query(query);
}

Presence check_path(const PathCheck& check) {
  Query query;
  open_query(check.query, query);
  if (query.output == nullptr) return Presence::unsaid;
  const Presence presence = read_presence(query.output, check.path);
  // Any exit status will do, as ls fails for an absent path; a query ended at its limit gives
  // unsaid, even if it named the path.
  return adb::close_query(query).end == End::exited ? presence : Presence::unsaid;
}

Outcome query_version(Version& version) {
  version = Version{false, 0, 0, 0};
  Query query;
  open_query(version_query.text, query);
  if (query.output != nullptr) version = read_version(query.output);
  return adb::close_query(query);
}

}  // namespace adb
