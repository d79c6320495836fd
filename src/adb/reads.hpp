// adb's queries run and their output read: the device list, a package
// listing, and whether a path is still there.
#pragma once

#include <cstddef>

#include "adb/devices.hpp"
#include "adb/listing.hpp"
#include "adb/queries.hpp"
#include "adb/run.hpp"

namespace adb {

Outcome list_devices(DeviceList& list);

// A pm listing query, read for the given names.
Outcome list_packages(const char* query_line, const char* const* names, std::size_t count,
                      Listing& listing);

// Whether the check's query lists its path: a file a command should have
// removed is still there. A legacy shell exits 0 for a refused removal, so
// the command's status alone cannot tell.
bool still_listed(const PathCheck& check);

}  // namespace adb
