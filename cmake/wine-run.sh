#!/usr/bin/env bash
# Runs one Windows test program under wine for CTest:
#   wine-run.sh <wine64> <program> [arguments...]
#
# Without its preloader, Debian's wine64 now and then fails to start a
# program at all: it exits at once, before the program has printed a byte.
# Such a start is tried again, up to twice; a program that ran and then failed
# is reported as it is, never run a second time.
set -u
WINE=$1
shift
log=$(mktemp "${TMPDIR:-/tmp}/plomir-wine-run.XXXXXX")
trap 'rm -f "$log"' EXIT
for attempt in 1 2 3; do
    "$WINE" "$@" >"$log" 2>&1
    status=$?
    if [[ $status -eq 0 || -s "$log" ]]; then
        cat "$log"
        exit $status
    fi
    echo "wine-run: wine exited with $status before $1 printed anything (attempt $attempt)" >&2
done
exit $status
