#!/usr/bin/env bash
# make fuzz: runs every fuzz target that the fuzz preset built, found as
# BUILD/fuzz/*_fuzz (default BUILD: build/fuzz), so that a new target joins
# without an edit here. Two run at a time (FUZZ_JOBS), each for
# FUZZ_SECONDS seconds (default 60; on a 2-core machine that is CPU
# seconds), with FUZZ_TIMEOUT seconds at most for one input (default 10).
#
# Seeds of target NAME: fuzz/corpus/NAME, kept in the tree, and
# BUILD/fuzz/seeds/NAME where the build generated some (the seed tools
# that fuzz/CMakeLists.txt declares with lens_fuzz_seeds write there: Put's
# and Store's files of the project's captures and of the simulated
# segment). Both are copied into a scratch corpus, BUILD/fuzz-runs/NAME/
# corpus, which the run grows and the next run makes afresh: the tree's
# corpus never grows by itself.
#
# Fails (status 1) when a target reports a crash, a sanitizer report, a
# timeout or running out of memory, and names the reproducer
# (BUILD/fuzz-runs/NAME/crash-*, timeout-*, oom-*, leak-*) with the
# command that runs it again; the whole output is BUILD/fuzz-runs/NAME/log.
# Then, per target: its executions, executions per second and the CPU
# seconds it had.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/fuzz}" && pwd) || exit 1
seconds=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-10}
jobs=${FUZZ_JOBS:-2}
runs=$build/fuzz-runs

mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no *_fuzz target in $build/fuzz: build the fuzz preset first" >&2
    exit 1
fi
rm -rf "$runs"
mkdir -p "$runs"

# One target: its scratch corpus, then libFuzzer under bash's timer.
run_target() {
    local bin=$1 name dir
    name=$(basename "$bin" _fuzz)
    dir=$runs/$name
    mkdir -p "$dir/corpus" "$dir/tmp"
    for seeds in "$root/fuzz/corpus/$name" "$build/fuzz/seeds/$name"; do
        if [ -d "$seeds" ]; then cp -R "$seeds/." "$dir/corpus/"; fi
    done
    local TIMEFORMAT='%U %S'
    { time TMPDIR="$dir/tmp" "$bin" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1; } 2>"$dir/cpu"
    echo $? >"$dir/status"
}

echo "fuzz: ${#targets[@]} targets, $jobs at a time, ${seconds} s each"
running=0
for bin in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    echo "fuzz: $(basename "$bin")"
    run_target "$bin" &
    running=$((running + 1))
done
wait

failed=0
printf '%-24s %12s %10s %8s\n' target executions exec/s "CPU s"
for bin in "${targets[@]}"; do
    name=$(basename "$bin" _fuzz)
    dir=$runs/$name
    executions=$(awk '/stat::number_of_executed_units:/ {print $2}' "$dir/log")
    rate=$(awk '/stat::average_exec_per_sec:/ {print $2}' "$dir/log")
    cpu=$(awk '{printf "%.1f", $1 + $2}' "$dir/cpu" 2>/dev/null)
    printf '%-24s %12s %10s %8s\n' "${name}_fuzz" "${executions:--}" "${rate:--}" "${cpu:--}"
done
for bin in "${targets[@]}"; do
    name=$(basename "$bin" _fuzz)
    dir=$runs/$name
    status=$(cat "$dir/status")
    found=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | sort)
    if [ "$status" = 0 ] && [ -z "$found" ]; then continue; fi
    failed=1
    echo "fuzz: ${name}_fuzz failed (status $status):"
    { grep -m1 '^SUMMARY' "$dir/log" || grep -m1 'ERROR' "$dir/log"; } | sed 's/^/    /'
    for file in $found; do
        echo "    reproducer: $file"
        echo "    run again:  $bin $file"
    done
    echo "    log: $dir/log"
done
exit "$failed"
