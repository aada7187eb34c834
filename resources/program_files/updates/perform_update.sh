#!/bin/sh
# Installs the setup program the workstation downloaded; $1 is its path.
# A missing, empty or unfinished download is refused, and so is one that
# does not match the checksum the update server offered ($1.sha256).
set -eu
installer=${1:-}
fail() {
  echo "perform_update: $1" >&2
  exit "$2"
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
# The workstation closes a few seconds after starting this script; its
# files are replaced only after that.
sleep "${ORVANTA_UPDATE_DELAY:-3}"
chmod u+x "$installer"
exec "$installer"
