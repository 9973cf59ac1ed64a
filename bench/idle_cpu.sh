#!/usr/bin/env bash
# What a trace costs while nothing comes: the CPU time (user and system
# seconds, /usr/bin/time) of `lens record --duration SECONDS` on
#   live        a quiet veth interface (the far end in a namespace of its
#               own, IPv6 off, so that the kernel sends nothing on it),
#               beside tcpdump -w /dev/null on it for as long
#   card        the emulated card on the simulated segment (its own traffic)
#   card-quiet  the emulated card whose wire is fed by the quiet interface
#   replay-quiet  the replay of a stream that holds only a pcap header (a
#               FIFO kept open by a writer that sends nothing)
# Several builds, separated by colons, run in turn in each run.
#
#   bench/idle_cpu.sh BUILD_DIR[:BUILD_DIR...] [RUNS] [SECONDS]
# Needs root (network namespaces), iproute2, tcpdump and python3.
set -euo pipefail
build=${1:?usage: idle_cpu.sh BUILD_DIR[:BUILD_DIR...] [RUNS] [SECONDS]}
IFS=: read -r -a builds <<< "$build"
runs=${2:-3}
seconds=${3:-5}
for tool in ip tcpdump python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }
echo "cores: $(nproc)"
work=$(mktemp -d)
space=lensidle$$ near=lin$$ far=lif$$
cleanup() {
    ip link del "$near" 2>/dev/null || true
    ip netns del "$space" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$space"
ip link add "$near" type veth peer name "$far"
ip link set "$far" netns "$space"
sysctl -qw "net.ipv6.conf.$near.disable_ipv6=1" || true
ip netns exec "$space" sysctl -qw "net.ipv6.conf.$far.disable_ipv6=1" || true
ip link set "$near" up
ip -n "$space" link set "$far" up
sleep 0.5

# A stream with a pcap header and no frame, held open for longer than a run.
quiet_stream() {
    rm -f "$work/stream"
    mkfifo "$work/stream"
    python3 -c "
import struct, sys, time
sys.stdout.buffer.write(struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1))
sys.stdout.flush()
time.sleep($seconds + 3)" > "$work/stream" &
}

# measure LABEL COMMAND...: prints the label, the CPU seconds and the share
# of one processor over the wall time.
measure() {
    local label=$1
    shift
    /usr/bin/time -f '%U %S %e' -o "$work/time" "$@" > /dev/null 2> "$work/err" || true
    # The last line: a command that ended with a status has a line before.
    awk -v label="$label" 'END {printf "%-28s cpu %5.2f s in %5.2f s (%5.2f %% of a CPU)\n",
        label, $1 + $2, $3, 100 * ($1 + $2) / ($3 ? $3 : 1)}' "$work/time"
}

for run in $(seq 1 "$runs"); do
    echo "run $run"
    for n in "${!builds[@]}"; do
        lens=${builds[$n]}/lens tag=lens$(( ${#builds[@]} > 1 ? n + 1 : 0 ))
        measure "live $tag" "$lens" record -i "$near" --duration "$seconds" -w "$work/out.log"
        measure "card $tag" "$lens" record --duration "$seconds" -w "$work/out.log"
        measure "card-quiet $tag" "$lens" record -i "$near" --adapter emulated --duration "$seconds" \
            -w "$work/out.log"
        quiet_stream
        measure "replay-quiet $tag" "$lens" record -r "$work/stream" --duration "$seconds" -w "$work/out.log"
        wait
    done
    measure "live tcpdump -w /dev/null" timeout -s INT "$seconds" tcpdump -q -i "$near" -w /dev/null
done
