#!/usr/bin/env bash
# The tracing loop's pauses while the series writer writes (series-pause,
# see bench/series_pause.cpp), RUNS times: frames of 1514 bytes delivered
# at RATE a second for SECONDS each run into a series in DIRECTORY (on the
# disk under test), each file written and synced by the writer thread.
#
#   bench/series_pause.sh BUILD_DIR [RUNS] [RATE] [SECONDS] [DIRECTORY]
# RUNS defaults to 5, RATE to 150000 (about 230 MB/s, below the disk's
# pace: see bench/series_throughput.sh), SECONDS to 10, DIRECTORY to a new
# one in the working directory.
set -euo pipefail
build=${1:?usage: series_pause.sh BUILD_DIR [RUNS] [RATE] [SECONDS] [DIRECTORY]}
runs=${2:-5}
rate=${3:-150000}
seconds=${4:-10}
disk=${5:-$(mktemp -d -p .)}
trap 'rm -f "$disk"/pause*.log; [ -n "${5:-}" ] || rmdir "$disk"' EXIT
echo "cores: $(nproc), directory $disk, $rate frames a second for $seconds s"
for run in $(seq 1 "$runs"); do
    echo "run $run: $("$build/bench/series-pause" "$disk" "$rate" "$seconds")"
    rm -f "$disk"/pause*.log
done
