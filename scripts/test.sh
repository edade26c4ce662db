#!/usr/bin/env bash
# The second command of the README: installs what is missing, then runs every
# stage in scripts/test.d/ in name order and stops at the first that fails.
# A stage is any executable-or-not *.sh file there; each also runs on its own.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export JOBS=${JOBS:-2}
cd "$ROOT"

bash "$ROOT/scripts/setup.sh"

mapfile -t stages < <(LC_ALL=C ls "$ROOT"/scripts/test.d/*.sh 2>/dev/null | LC_ALL=C sort)
if ((${#stages[@]} == 0)); then
    echo "test: no stages in scripts/test.d" >&2
    exit 1
fi

passed=()
started=$(date +%s)
for stage in "${stages[@]}"; do
    name=$(basename "$stage" .sh)
    echo
    echo "=== test stage $name"
    stage_start=$(date +%s)
    if bash "$stage"; then
        passed+=("$name")
        echo "=== $name passed in $(($(date +%s) - stage_start)) s"
    else
        status=$?
        echo
        echo "test: FAILED at stage $name (exit $status); passed before it: ${passed[*]:-none}"
        exit 1
    fi
done

echo
echo "test: all ${#passed[@]} stages passed in $(($(date +%s) - started)) s: ${passed[*]}"
