#!/usr/bin/env bash
# Makes the Wine prefix that the exe's tests share, and keeps one wineserver
# running for them, so that no test's pipes are held by a wineserver that a
# test's own wine process happened to start.
# "init", which the build runs beside the compiler, makes the prefix; "start"
# makes it only where that has not been done. The prefix limits Wine's relay
# trace, which the cases write, to the calls check-trace reads.
# Usage: wine-prefix.sh init|start|stop WINE64 PREFIX
set -euo pipefail
what=$1 wine=$2
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
server=$(dirname "$wine")/wineserver
made=$WINEPREFIX/system.reg
init() {
  local calls
  calls=$("$(dirname "$0")/check-trace" --relay-include)
  # A fixed address layout, as the cases have it: Wine 8 now and then fails
  # to start a process that the kernel laid out at random.
  setarch -R "$wine" wineboot --init </dev/null >/dev/null 2>&1
  setarch -R "$wine" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d "$calls" /f \
    </dev/null >/dev/null 2>&1
  # Windows 10, as most users have it; a case names an older one itself.
  setarch -R "$wine" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f </dev/null >/dev/null 2>&1
  # Wine's HID bus polls for SDL joysticks, which no case has, at a
  # fortieth of a core for as long as the server runs.
  setarch -R "$wine" reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' \
    /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  # A crashing process ends with its exception code and shows nothing, as
  # under the programs' error mode on Windows, which Wine does not pass on
  # to their calls: no debugger starts to write a crash report.
  setarch -R "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
    /t REG_SZ /d 'no-debugger.exe %ld %ld' /f </dev/null >/dev/null 2>&1
  # The server that made it is gone before anything else starts one.
  "$server" --wait
}
case $what in
init)
  init
  touch "$made"
  ;;
start)
  [ -e "$made" ] || init
  "$server" --persistent </dev/null >/dev/null 2>&1
  # The first process of a server starts Wine's services, which then run as
  # long as the server: started here, they hold none of a case's pipes and
  # write nothing into a case's trace.
  setarch -R "$wine" cmd /d /c exit </dev/null >/dev/null 2>&1
  ;;
stop)
  "$server" --kill </dev/null >/dev/null 2>&1 || true
  ;;
esac
