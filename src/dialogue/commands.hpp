// The device command lists. Each line goes to the command interpreter exactly
// as written, with no serial and no redirection: adb sends it to the phone
// the program has aimed it at.
#pragma once

#include <cstddef>

#include "phone/packages.hpp"

namespace dialogue {

inline constexpr const char* device_check = "adb devices";

// One of a package's command lines (phone::Package::disable, say).
using PackageLine = const char* phone::Package::*;

// The lines a program runs for each package, in the packages' order. Their
// exit statuses are not judged: a package the ROM lacks fails there yet
// leaves nothing to do, and a legacy shell exits 0 for a refusal, so the
// phone's listing judges those.
struct PackageSteps {
  const PackageLine* items;
  std::size_t size;
};

template <std::size_t N>
constexpr PackageSteps steps_of(const PackageLine (&items)[N]) {
  return {items, N};
}

inline constexpr PackageLine freeze[] = {&phone::Package::disable};

// Each package back for the user first, then enabled: enabling fails on a
// package that is not installed for the user.
inline constexpr PackageLine bring_back[] = {&phone::Package::install, &phone::Package::enable};

// The optimiser's one command after the packages', judged by the phone's
// word on its path alone.
inline constexpr phone::Removal folder_removal[] = {phone::folder_removal};

}  // namespace dialogue
