#!/usr/bin/env bash
# Runs one test program with a data folder of its own, removed afterwards.
dir=$(mktemp -d /tmp/orvanta-test-data.XXXXXX)
export ORVANTA_DATA_DIR="$dir"
"$@"
rc=$?
rm -rf "$dir"
exit $rc
