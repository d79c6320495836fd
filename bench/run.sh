#!/usr/bin/env bash
# The benchmark as it is run by hand: the Release build, many pairs, and a
# non-zero exit when a target is missed. Its output goes in the README.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target bench >/dev/null
build/default/bench/bench --pairs "${1:-200}" --check build/default/miui-optimiser \
  build/default/bench/reference
