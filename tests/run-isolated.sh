#!/usr/bin/env bash
# Runs one test program with a data folder of its own, removed afterwards.
base=$(mktemp -d /tmp/orvanta-test.XXXXXX)
mkdir -m 700 "$base/data" "$base/runtime"
export ORVANTA_DATA_DIR="$base/data"
# Qt wants a private runtime folder; without one it warns on every start.
export XDG_RUNTIME_DIR="$base/runtime"
"$@"
rc=$?
rm -rf "$base"
exit $rc
