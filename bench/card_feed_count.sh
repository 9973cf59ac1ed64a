#!/usr/bin/env bash
# lens record on the emulated card's wire (-i IFACE --adapter emulated)
# beside tcpdump on the same interface: a veth pair between two network
# namespaces, tcpreplay sending FRAMES 64-byte frames at top speed from one
# end, ending well before the recorder's 4-second stop. Each run prints
# what was sent, what tcpdump captured and dropped, and lens record's
# closing counts (received is every frame it took or lost). With two
# binaries, the runs alternate between them.
#
#   bench/card_feed_count.sh LENS [OTHER_LENS] [RUNS] [FRAMES]
# RUNS defaults to 4, FRAMES to 30000. Needs root, iproute2, tcpdump,
# tcpreplay, bc and python3.
set -euo pipefail
lenses=("${1:?usage: card_feed_count.sh LENS [OTHER_LENS] [RUNS] [FRAMES]}")
[ -n "${2:-}" ] && [ -x "${2}" ] && lenses+=("$2")
runs=${3:-4}
frames=${4:-30000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sender=lcfs$$ receiver=lcfr$$
cleanup() {
    ip netns del "$sender" 2>/dev/null || true
    ip netns del "$receiver" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for tool in ip tcpdump tcpreplay bc python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

python3 "$here/make_small_frames.py" "$work/frames.pcap" "$frames" 64
ip netns add "$sender"
ip netns add "$receiver"
ip link add vcs$$ type veth peer name vcr$$
ip link set vcs$$ netns "$sender"
ip link set vcr$$ netns "$receiver"
for ns in "$sender" "$receiver"; do ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1; done
ip netns exec "$sender" ip link set vcs$$ up
ip netns exec "$receiver" ip link set vcr$$ up
sleep 0.5

for run in $(seq "$runs"); do
    for lens in "${lenses[@]}"; do
        ip netns exec "$receiver" tcpdump -i vcr$$ -nn -s 128 -B 8192 -w "$work/t.pcap" 2>"$work/tcpdump.err" &
        dump=$!
        ip netns exec "$receiver" "$lens" record -i vcr$$ --adapter emulated --duration 4 --wrap \
            -w "$work/x.log" 2>"$work/lens.err" &
        recorder=$!
        sleep 2
        start=$(date +%s.%N)
        ip netns exec "$sender" tcpreplay -q -i vcs$$ --topspeed "$work/frames.pcap" >/dev/null 2>&1
        sent=$(date +%s.%N)
        wait "$recorder" || true
        stopped=$(date +%s.%N)
        sleep 0.3
        kill -INT "$dump"
        wait "$dump" || true
        printf '%s run %d: %d sent in %.2f s, %.2f s before the stop; tcpdump captured %s, dropped %s; %s\n' \
            "$lens" "$run" "$frames" "$(echo "$sent - $start" | bc)" "$(echo "$stopped - $sent" | bc)" \
            "$(awk '/captured/ {print $1}' "$work/tcpdump.err")" "$(awk '/dropped by kernel/ {print $1}' "$work/tcpdump.err")" \
            "$(tail -1 "$work/lens.err")"
    done
done
