// The system packages both programs act on, as pm lists them, in the order
// the programs treat and name them.
#pragma once

#include <cstddef>

namespace phone {

inline constexpr const char* packages[] = {
    "com.miui.systemAdSolution",
    "com.xiaomi.ab",
    "com.miui.bugreport",
    "com.miui.analytics",
};
inline constexpr std::size_t package_count = sizeof packages / sizeof packages[0];

// Some of those packages: bit i stands for packages[i].
using PackageSet = unsigned;

}  // namespace phone
