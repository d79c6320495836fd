#!/usr/bin/env bash
# Makes the Wine prefix that the exe's tests share, and keeps one wineserver
# running for them, so that no test's pipes are held by a wineserver that a
# test's own wine process happened to start.
# Usage: wine-prefix.sh start|stop WINE64 PREFIX
set -euo pipefail
what=$1 wine=$2
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
server=$(dirname "$wine")/wineserver
case $what in
start)
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  "$server" --wait
  "$server" --persistent </dev/null >/dev/null 2>&1
  ;;
stop)
  "$server" --kill </dev/null >/dev/null 2>&1 || true
  ;;
esac
