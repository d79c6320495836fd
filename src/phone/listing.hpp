#pragma once

#include <cstddef>
#include <cstdio>

#include "phone/packages.hpp"

namespace phone {

struct Listing {
  std::size_t packages = 0;  // lines that name a package
  PackageSet named = 0;      // which of the programs' packages they name
};

// Reads what `pm list packages` prints, one "package:<name>" line each, to
// its end. Lines of anything else, errors say, are not packages.
Listing read_listing(std::FILE* in);

}  // namespace phone
