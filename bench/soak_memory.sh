#!/usr/bin/env bash
# The soak's figures: the whole program on the virtual console under load
# (tests/soak), beside a lens record --series, for MINUTES (10 unless told):
# the card's frames, the wraps of the pool and the counts, and the resident
# memory (VmRSS) of the soak's process after the pool's first wrap, once
# each command (Output, Put and Get, Store and Fetch) ran, and at the end,
# and of the recording after its first file and at the end, each with its
# growth. A figure, never a pass or a fail: the soak test itself
# fails only on a frame or a file that is wrong.
#
#   bench/soak_memory.sh [MINUTES] [BUILD_DIR]
# Pin it as the benchmarks are pinned: taskset -c 0-9 bench/soak_memory.sh
set -euo pipefail
minutes=${1:-10}
build=${2:-build/default}
soak=$build/tests/soak/soak_test
[ -x "$soak" ] || { echo "no $soak: build first (make build)" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
start=$(date +%s)
if ! SOAK_MINUTES=$minutes "$soak" > "$out" 2>&1; then
    cat "$out"
    echo "the soak failed: its figures are above" >&2
    exit 1
fi
echo "wall time: $(( $(date +%s) - start )) s"
grep '^soak:' "$out"
