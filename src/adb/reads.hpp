// adb's queries run and their output read: the device list, a package
// listing, and whether a path is still there.
#pragma once

#include <cstddef>

#include "adb/devices.hpp"
#include "adb/listing.hpp"
#include "adb/queries.hpp"
#include "adb/run.hpp"
#include "adb/version.hpp"

namespace adb {

Outcome list_devices(DeviceList& list);

// A pm listing query, read for the given names.
Outcome list_packages(const char* query_line, const char* const* names, std::size_t count,
                      Listing& listing);

// What the check's query says of its path, once it ran to its end: a file a
// command should have removed may still be there. A legacy shell exits 0 for
// a refused removal, so the command's status alone cannot tell; a query that
// did not run to its end says nothing.
Presence check_path(const PathCheck& check);

// Which release the adb the programs run is, and how its call ended: a
// crash there is an answer too.
Outcome query_version(Version& version);

}  // namespace adb
