#!/usr/bin/env bash
# Live capture against tcpdump on the same traffic: two network namespaces
# joined by a veth pair; tcpreplay sends a pcap file of 1514-byte frames
# from one end at top speed, four senders at once; on the other end, in
# alternating runs, lens's capture code (lens-headless-capture: live source,
# ring, tracing loop, pool at frame size 1514 with wrapping on) and
# `tcpdump -B 8192 -s 1514 -w FILE`. Three runs of each; prints frames
# sent, captured and missed for every run.
#
#   bench/compare_tcpdump.sh BUILD_DIR [FRAMES_PER_SENDER]
# Needs root, iproute2, tcpdump and tcpreplay.
set -euo pipefail
build=${1:?usage: compare_tcpdump.sh BUILD_DIR [FRAMES_PER_SENDER]}
count=${2:-50000}
capture="$build/bench/lens-headless-capture"
work=$(mktemp -d)
sender=lenssend$$ receiver=lensrecv$$

cleanup() {
    ip netns del "$sender" 2>/dev/null || true
    ip netns del "$receiver" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for tool in ip tcpdump tcpreplay; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

# A file of full-size frames: the simulated segment's traffic padded to 1514.
python3 - "$work/full.pcap" "$count" <<'PY'
import struct, sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<IHHiIII", 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1))
    for n in range(count):
        frame = bytes([0x02, 0, 0, 0, 0, 1, 0x02, 0, 0, 0, 0, 2, 0x08, 0x00]) + n.to_bytes(4, "big") * 375
        f.write(struct.pack("<IIII", n // 1000000, n % 1000000, len(frame), len(frame)))
        f.write(frame)
PY

ip netns add "$sender"
ip netns add "$receiver"
ip link add veth-s$$ type veth peer name veth-r$$
ip link set veth-s$$ netns "$sender"
ip link set veth-r$$ netns "$receiver"
for ns in "$sender" "$receiver"; do
    for link in $(ip netns exec "$ns" ls /sys/class/net); do
        ip netns exec "$ns" sysctl -qw "net.ipv6.conf.$link.disable_ipv6=1" 2>/dev/null || true
    done
done
ip netns exec "$sender" ip link set veth-s$$ up
ip netns exec "$receiver" ip link set veth-r$$ up
sleep 0.5

send() {
    local pids=()
    for _ in 1 2 3 4; do
        ip netns exec "$sender" tcpreplay --topspeed -q -i veth-s$$ "$work/full.pcap" >/dev/null 2>&1 &
        pids+=($!)
    done
    wait "${pids[@]}"
}

sent=$((4 * count))
for run in 1 2 3; do
    ip netns exec "$receiver" "$capture" -i veth-r$$ --seconds 600 > "$work/lens.out" &
    pid=$!
    sleep 1
    send
    sleep 1
    kill -TERM "$pid"
    wait "$pid" || true
    read -r _ _ _ stored _ missed _ < "$work/lens.out"
    echo "run $run lens    sent $sent captured $stored missed $((sent - stored)) (counted missed $missed)"

    ip netns exec "$receiver" tcpdump -q -i veth-r$$ -B 8192 -s 1514 -w "$work/dump.pcap" 2> "$work/dump.err" &
    pid=$!
    sleep 1
    send
    sleep 1
    kill -INT "$pid"
    wait "$pid" || true
    captured=$(sed -n 's/^\([0-9]*\) packets captured.*/\1/p' "$work/dump.err")
    echo "run $run tcpdump sent $sent captured ${captured:-?} missed $((sent - ${captured:-0}))"
done
