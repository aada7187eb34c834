#!/bin/sh
# Installs the setup program the workstation downloaded.
#
#   perform_update.sh [--check] [--wait-pid PID] INSTALLER
#
# A missing, empty or unfinished download is refused, and so is one that
# does not match the checksum the update server offered (INSTALLER.sha256).
# --check only runs these checks: the workstation runs them before it
# closes, so the doctor learns of a refusal while the program still runs.
# --wait-pid starts the installer only once the workstation (that process)
# has ended. A failure after the workstation has gone is left in
# INSTALLER.failed (the exit code) for its next start to report.
set -eu
fail() {
  echo "perform_update: $1" >&2
  exit "$2"
}
check_only=0
wait_pid=
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check_only=1; shift ;;
    --wait-pid)
      [ $# -ge 2 ] && [ -n "$2" ] || fail "--wait-pid needs a process id" 2
      wait_pid=$2
      shift 2 ;;
    --) shift; break ;;
    -*) fail "unknown option $1" 2 ;;
    *) break ;;
  esac
done
installer=${1:-}
# Once the workstation has gone nobody reads the console: keep the code.
fail_after_handover() {
  echo "$2" >"$installer.failed" 2>/dev/null || true
  fail "$1" "$2"
}
[ -n "$installer" ] || fail "no setup program given" 2
[ -f "$installer" ] || fail "setup program missing: $installer" 3
[ -s "$installer" ] || fail "setup program empty: $installer" 3
[ ! -e "$installer.part" ] || fail "download not finished: $installer" 4
if [ -f "$installer.sha256" ]; then
  expected=$(cut -d ' ' -f 1 <"$installer.sha256" | tr 'ABCDEF' 'abcdef')
  actual=$(sha256sum "$installer" | cut -d ' ' -f 1)
  [ "$expected" = "$actual" ] || fail "checksum does not match: $installer" 5
fi
[ "$check_only" = 0 ] || exit 0
rm -f "$installer.failed"
if [ -n "$wait_pid" ]; then
  # 0 would stand for the script's own process group, 1 for init.
  case "$wait_pid" in
    *[!0-9]*) fail "not a process id: $wait_pid" 2 ;;
  esac
  [ "$wait_pid" -gt 1 ] || fail "not a process id: $wait_pid" 2
  # The workstation's files are replaced only once it has ended.
  tenths=$(( ${ORVANTA_UPDATE_WAIT:-120} * 10 ))
  while kill -0 "$wait_pid" 2>/dev/null; do
    [ "$tenths" -gt 0 ] || fail_after_handover "the workstation (process $wait_pid) did not end" 6
    sleep 0.1
    tenths=$((tenths - 1))
  done
else
  sleep "${ORVANTA_UPDATE_DELAY:-3}"
fi
chmod u+x "$installer"
status=0
"$installer" || status=$?
[ "$status" = 0 ] || fail_after_handover "setup program failed with code $status" "$status"
