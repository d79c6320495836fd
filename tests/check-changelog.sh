#!/usr/bin/env bash
# Usage: check-changelog.sh VERSION CHANGELOG
set -euo pipefail
version=$1 changelog=$2
newest=$(sed -n 's/^## \([0-9][0-9.]*\) .*/\1/p' "$changelog" | head -n 1)
if [ "$newest" != "$version" ]; then
  echo "FAIL: project() says $version, the newest in CHANGELOG.md is '$newest'" >&2
  exit 1
fi
echo "$version is the newest in CHANGELOG.md"
