#!/usr/bin/env bash
# Checks that two builds of the release from this source, in folders of
# different names and at different times, give what a user downloads as the
# same bytes: the exes, the ZIP and SHA256SUMS. The first is the exe the
# Wine cases test, cross-built as the build's first step in its own folder
# (the same toolchain, sources and settings as the README's release build;
# its warnings are errors, which changes no byte), packed here the way a
# release is; the second is the README's commands run now on a copy of the
# source elsewhere. Also that SHA256SUMS checks, and that no folder of the
# build machine went into the ZIP.
# Usage: check-reproducible.sh SOURCE_DIR VERSION CROSS_BUILD_DIR
set -euo pipefail
src=$1 version=$2 cross=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

first=$work/first
(cd "$cross" && cpack -G ZIP -B "$first") >"$first.log" 2>&1 ||
  { cat "$first.log" >&2; fail "packing the cross-build failed"; }

second=$work/second-elsewhere
mkdir -p "$second"
# The source as a fresh clone has it: no build folders, no history.
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$second" -xf -
(cd "$second" && cmake --preset windows && cmake --build --preset windows && cpack --preset windows) \
  >"$second.log" 2>&1 || { cat "$second.log" >&2; fail "the build in $second failed"; }

files=(miui-optimiser.exe miui-restore.exe "miui-optimiser-$version-windows-x64.zip" SHA256SUMS)
for file in "${files[@]}"; do
  cmp "$first/$file" "$second/build/windows/$file" || fail "$file differs between the two builds"
done
(cd "$first" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not check"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$first/miui-optimiser-$version-windows-x64.zip")
while IFS= read -r -d '' file; do
  ! grep -q -a -e "$work" -e "$src" -e "$cross" "$file" || fail "$file holds a build folder's path"
done < <(find "$work/unpacked" -type f -print0)
echo "the same bytes from both builds: ${files[*]}"
