#!/usr/bin/env bash
# Builds the release twice with the README's commands, from two copies of the
# source in folders of different names, a second apart, and checks that what
# a user downloads is the same bytes both times, that SHA256SUMS checks it,
# and that no folder of the build machine went into it.
# Usage: check-reproducible.sh SOURCE_DIR VERSION
set -euo pipefail
src=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

release() {
  local copy=$1
  mkdir -p "$copy"
  # The source as a fresh clone has it: no build folders, no history.
  tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
  (cd "$copy" && cmake --preset windows && cmake --build --preset windows &&
    cpack --preset windows) >"$copy.log" 2>&1 || { cat "$copy.log" >&2; fail "the build in $copy failed"; }
}

# Side by side, the second started a second after the first: their times
# differ, and the suite does not wait for one after the other.
release "$work/first" &
first=$!
sleep 1
release "$work/second-elsewhere"
wait "$first" || exit 1

files=(miui-optimiser.exe miui-restore.exe "miui-optimiser-$version-windows-x64.zip" SHA256SUMS)
for file in "${files[@]}"; do
  cmp "$work/first/build/windows/$file" "$work/second-elsewhere/build/windows/$file" ||
    fail "$file differs between the two builds"
done
(cd "$work/first/build/windows" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not check"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$work/first/build/windows/miui-optimiser-$version-windows-x64.zip")
while IFS= read -r -d '' file; do
  ! grep -q -a -e "$work" -e "$src" "$file" || fail "$file holds a build folder's path"
done < <(find "$work/unpacked" -type f -print0)
echo "the same bytes from both builds: ${files[*]}"
