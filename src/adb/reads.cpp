#include "adb/reads.hpp"

namespace adb {

Outcome list_devices(DeviceList& list) {
  list.count = 0;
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

bool still_listed(const PathCheck& check) {
  Query query;
  open_query(check.query, query);
  if (query.output == nullptr) return false;
  const bool listed = lists_path(query.output, check.path);
  adb::close_query(query);
  return listed;
}

}  // namespace adb
