#!/usr/bin/env bash
# The series writer against the disk: in alternating runs, `lens record -r
# FILE --topspeed --series -s 1514 -w DIR/s.log` (FRAMES frames of 1514
# bytes, a file written and synced by the writer thread each time a pool of
# 10000 fills) and dd copying the very files lens wrote, one by one, each
# synced as lens syncs its own (`dd bs=4M conv=fsync`): the same bytes in
# the same number of files on the same disk. Prints each run's bytes,
# seconds and MB/s (10^6 bytes a second) for both, and lens's MB/s over
# dd's; the directory (on the disk under test) is emptied between runs.
#
#   bench/series_throughput.sh BUILD_DIR [RUNS] [FRAMES] [DIRECTORY]
# RUNS defaults to 5, FRAMES to 200000, DIRECTORY to a new one in the
# working directory. Needs python3 and dd.
set -euo pipefail
build=${1:?usage: series_throughput.sh BUILD_DIR [RUNS] [FRAMES] [DIRECTORY]}
runs=${2:-5}
frames=${3:-200000}
here=$(cd "$(dirname "$0")" && pwd)
disk=${4:-$(mktemp -d -p .)}
input=$(mktemp -d)
trap 'rm -rf "$input" "$disk"/s*.log "$disk"/copy*; [ -n "${4:-}" ] || rmdir "$disk"' EXIT

. "$here/timing.sh"
needs python3 dd
echo "cores: $(nproc), directory $disk"
python3 "$here/make_small_frames.py" "$input/full.pcap" "$frames" 1514
cat "$input/full.pcap" > /dev/null  # read from memory in every run

mbs() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / s / 1e6 }'; }
for run in $(seq 1 "$runs"); do
    lens=$(seconds "$build/lens" record -r "$input/full.pcap" --topspeed --series -s 1514 -w "$disk/s.log" 2>/dev/null)
    bytes=$(cat "$disk"/s*.log | wc -c)
    files=$(ls "$disk"/s*.log | wc -l)
    copy() { local f n=0; for f in "$disk"/s*.log; do n=$((n + 1)); dd if="$f" of="$disk/copy$n" bs=4M conv=fsync status=none; done; }
    dd=$(seconds copy)
    printf 'run %d: %d bytes in %d files; lens %6.3f s %5s MB/s; dd %6.3f s %5s MB/s; lens/dd %.2f\n' \
        "$run" "$bytes" "$files" "$lens" "$(mbs "$bytes" "$lens")" "$dd" "$(mbs "$bytes" "$dd")" \
        "$(awk -v a="$lens" -v b="$dd" 'BEGIN { print b / a }')"
    rm -f "$disk"/s*.log "$disk"/copy*
done
