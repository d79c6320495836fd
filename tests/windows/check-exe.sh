#!/usr/bin/env bash
# Checks on the built Windows exe that no run under Wine can show.
# Usage: check-exe.sh imports|resources|size EXE [VERSION]
set -euo pipefail
what=$1 exe=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

case $what in
imports)
  # Any DLL that is not part of every Windows would have to ship beside it.
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || fail "no import table read from $exe"
  echo "$dlls"
  shopt -s nocasematch
  while read -r dll; do
    [[ $dll =~ ^(kernel32|msvcrt|api-ms-win-crt-[a-z0-9-]+)\.dll$ ]] || fail "imports $dll"
  done <<<"$dlls"
  ;;
resources)
  version=$3
  rc=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
  manifests=$(grep -cE '^[^ ]+ 24 ' <<<"$rc" || true)
  [ "$manifests" -eq 1 ] || fail "$manifests manifest resources"
  grep -q 'requestedExecutionLevel level=""asInvoker"" uiAccess=""false""' <<<"$rc" ||
    fail "manifest does not run as invoker"
  ! grep -qi 'activeCodePage' <<<"$rc" || fail "manifest changes the code page"
  for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
    1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -q "{$os}" <<<"$rc" || fail "manifest lacks supportedOS $os"
  done
  # The version the user sees in the exe's properties, in both of its forms.
  for field in FileVersion ProductVersion; do
    grep -q "VALUE \"$field\", \"$version\"" <<<"$rc" || fail "$field is not $version"
  done
  grep -q "FILEVERSION ${version//./, }, 0" <<<"$rc" || fail "FILEVERSION is not $version"
  grep -q 'VALUE "FileDescription", ".' <<<"$rc" || fail "no FileDescription"
  name=$(basename "$exe")
  grep -q "VALUE \"OriginalFilename\", \"$name\"" <<<"$rc" || fail "OriginalFilename is not $name"
  grep -q "name=\"\"${name%.exe}\"\"" <<<"$rc" || fail "the manifest does not name ${name%.exe}"
  grep -q 'VALUE "ProductName", ".' <<<"$rc" || fail "no ProductName"
  ;;
size)
  size=$(stat -c %s "$exe")
  echo "$size bytes"
  [ "$size" -le 57344 ] || fail "$size bytes is over 56 KiB"
  x86_64-w64-mingw32-nm "$exe" 2>&1 | grep -q 'no symbols' || fail "not stripped"
  ;;
*) fail "unknown check $what" ;;
esac
