#!/usr/bin/env bash
# Live capture against tcpdump on the same traffic: two network namespaces
# joined by a veth pair; tcpreplay sends a pcap file from one end; on the
# other end, in alternating runs, lens's capture code (lens-headless-capture:
# live source, ring, tracing loop, wrapping pool at the frame size of the
# case) and `tcpdump -B 8192 -s SIZE -w FILE`. Each case runs RUNS times for
# each receiver and prints, per run, frames sent, captured and missed (sent
# minus captured), and what each receiver itself counted as lost.
#
# The cases:
#   full4       four senders of 1514-byte frames at top speed
#   full4-long  the same for DURATION seconds (60), the file sent over and
#               over; both receivers write a rotating set of files: lens
#               `record --series -W KEEP` (with LENS_SERIES=1), tcpdump
#               `-C SIZE -W KEEP` with SIZE the megabytes of one pool, so
#               that the disk holds KEEP files (40) of each; each sender
#               paced to FULL_PACE frames a second (0, top speed, unless set)
#   small4      four senders of 64-byte frames at top speed
#   small4-paced  the same, each sender paced to PACE4 frames a second
#   small1      one sender of 64-byte frames at top speed
#   small1-paced  the same, paced to PACE1 frames a second
#   small4-cpu0 four senders at top speed, the receiver (both of lens's
#               threads, or tcpdump) held to CPU 0 with taskset and the
#               senders kept off it
#   small4-expr four senders of 64-byte frames at top speed, both receivers
#               given the capture filter expression 'ether[14:4] % 10 = 0',
#               which passes one frame in ten (the frame's number): the
#               kernel drops the rest before they are queued, and missed
#               counts the passing frames that were not captured
# Paced senders offer both receivers the same load; at top speed the
# senders' rate may differ between runs, so each line says what was sent
# and at what rate. Each line ends with the receiver's CPU time (user and
# system seconds), and tcpdump runs twice, writing its file and writing to
# /dev/null. Several lens builds, separated by colons, run in turn in each
# run (lens1, lens2, ...), so that a change is compared in alternating runs.
#
#   bench/compare_tcpdump.sh BUILD_DIR [RUNS] [SMALL_FRAMES] [CASES...]
# RUNS defaults to 5, SMALL_FRAMES (64-byte frames per sender) to 1000000.
# Environment: FULL_FRAMES (per sender, 50000), PACE4 (150000), PACE1
# (200000): below what the senders reach at top speed with either receiver,
# so that both are offered the same load. Needs root, iproute2, tcpdump,
# tcpreplay and python3. LENS_RECORD=1 runs `lens record -i` (the program
# itself, a wrapping pool written at the end) in place of
# lens-headless-capture; LENS_SERIES=1 runs `lens record -i --series` (a file
# written by the writer thread each time a pool of 10000 fills, the trace
# going on into the second pool) and ends the line with the files written.
set -euo pipefail
build=${1:?usage: compare_tcpdump.sh BUILD_DIR[:BUILD_DIR...] [RUNS] [SMALL_FRAMES] [CASES...]}
IFS=: read -r -a builds <<< "$build"
runs=${2:-5}
small=${3:-1000000}
shift $(( $# < 3 ? $# : 3 ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(full4 small4 small4-paced small1 small1-paced small4-cpu0 small4-expr)
full=${FULL_FRAMES:-50000}
pace4=${PACE4:-150000}
pace1=${PACE1:-200000}
duration=${DURATION:-60}
keep=${KEEP:-40}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sender=lenssend$$ receiver=lensrecv$$

cleanup() {
    ip netns del "$sender" 2>/dev/null || true
    ip netns del "$receiver" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for tool in ip tcpdump tcpreplay python3 taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }
echo "cores: $(nproc)"

# The files are made here and removed with the work directory.
python3 "$here/make_small_frames.py" "$work/full.pcap" "$full" 1514
python3 "$here/make_small_frames.py" "$work/s64.pcap" "$small" 64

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

# send FILE SENDERS PPS CPUS: PPS 0 is top speed; CPUS a taskset list or "".
# Prints the frames the senders sent and the rate they sent at (frames a
# second from the first sender's start to the last one's end).
send() {
    local file=$1 senders=$2 pps=$3 cpus=$4 pids=() rate=(--topspeed) pin=() start end total
    [ "$pps" = 0 ] || rate=(--pps="$pps")
    [ -z "$cpus" ] || pin=(taskset -c "$cpus")
    start=$(date +%s.%N)
    for n in $(seq 1 "$senders"); do
        ip netns exec "$sender" "${pin[@]}" tcpreplay "${rate[@]}" "${again[@]}" -i veth-s$$ "$file" > "$work/send$n.out" 2>&1 &
        pids+=($!)
    done
    wait "${pids[@]}"
    end=$(date +%s.%N)
    total=$(cat "$work"/send*.out | sed -n 's/.*Successful packets: *\([0-9]*\).*/\1/p' | awk '{s += $1} END {print s + 0}')
    rm -f "$work"/send*.out
    echo "$total $(awk "BEGIN {printf \"%.0f\", $total / ($end - $start)}")"
}

# cpu FILE: the user and system seconds /usr/bin/time wrote, added up.
cpu() { awk 'NR == 1 {printf "%.2f", $1 + $2}' "$1"; }

# report NAME RUN WHO SENT OFFERED STORED COUNTED CPU [FILES]: of the frames
# sent, one in $share passes the case's expression (1 without one).
report() {
    local passing=$(($4 / share))
    printf '%-13s run %d %-14s sent %8d at %8d/s passing %8d captured %8d missed %8d (%5.1f %%) counted lost %-6s cpu %5s s%s\n' \
        "$1" "$2" "$3" "$4" "$5" "$passing" "$6" $((passing - $6)) \
        "$(awk "BEGIN {print 100 * ($passing - $6) / ($passing ? $passing : 1)}")" "$7" "$8" "${9:+ files $9}"
}

# run_lens NAME RUN BUILD LABEL FILE SENDERS PPS FRAME_SIZE SENDER_CPUS
run_lens() {
    local sent offered stored counted pid files=""
    if [ "${LENS_SERIES:-0}" = 1 ]; then
        ip netns exec "$receiver" "${pin[@]}" /usr/bin/time -f '%U %S' -o "$work/lens.time" \
            "$3/lens" record -i veth-r$$ --frame-size "$8" --series "${keptFiles[@]}" -w "$work/series.log" "${filter[@]}" 2> "$work/lens.out" &
    elif [ "${LENS_RECORD:-0}" = 1 ]; then
        ip netns exec "$receiver" "${pin[@]}" /usr/bin/time -f '%U %S' -o "$work/lens.time" \
            "$3/lens" record -i veth-r$$ --frame-size "$8" --wrap -w "$work/record.log" "${filter[@]}" 2> "$work/lens.out" &
    else
        ip netns exec "$receiver" "${pin[@]}" /usr/bin/time -f '%U %S' -o "$work/lens.time" \
            "$3/bench/lens-headless-capture" -i veth-r$$ --frame-size "$8" --seconds 600 "${filter[@]}" > "$work/lens.out" &
    fi
    pid=$!
    sleep 0.5
    read -r sent offered < <(send "$5" "$6" "$7" "$9")
    sleep 1
    pkill -TERM -P "$pid" || true
    wait "$pid" || true
    if [ "${LENS_RECORD:-0}" = 1 ] || [ "${LENS_SERIES:-0}" = 1 ]; then
        read -r stored counted < <(sed -n 's/^lens record: received [0-9]*, stored \([0-9]*\), missed \([0-9]*\).*/\1 \2/p' \
            "$work/lens.out" | tail -1)
        [ "${LENS_SERIES:-0}" = 1 ] && files=$(sed -n 's/.*, files \([0-9]*\)$/\1/p' "$work/lens.out" | tail -1)
        rm -f "$work/record.log" "$work"/series*.log
    else
        read -r _ _ _ stored _ counted _ < "$work/lens.out"
    fi
    report "$1" "$2" "$4" "$sent" "$offered" "$stored" "$counted" "$(cpu "$work/lens.time")" "$files"
}

# run_tcpdump NAME RUN TARGET FILE SENDERS PPS FRAME_SIZE SENDER_CPUS
run_tcpdump() {
    local sent offered stored counted pid files=("${rotate[@]}")
    [ "$3" != /dev/null ] || files=()  # no rotation into /dev/null1 ...
    ip netns exec "$receiver" "${pin[@]}" /usr/bin/time -f '%U %S' -o "$work/dump.time" \
        tcpdump -Z root -q -i veth-r$$ -B 8192 -s "$7" -w "$3" "${files[@]}" "${words[@]}" 2> "$work/dump.err" &
    pid=$!
    sleep 0.5
    read -r sent offered < <(send "$4" "$5" "$6" "$8")
    sleep 1
    pkill -INT -P "$pid" || true
    wait "$pid" || true
    stored=$(sed -n 's/^\([0-9]*\) packets captured.*/\1/p' "$work/dump.err")
    counted=$(sed -n 's/^\([0-9]*\) packets dropped by kernel.*/\1/p' "$work/dump.err")
    report "$1" "$2" "tcpdump ${3##*/}" "$sent" "$offered" "${stored:-0}" "${counted:-?}" "$(cpu "$work/dump.time")"
    rm -f "$work"/dump.pcap*
}

# run_case NAME FILE SENDERS PPS FRAME_SIZE RECEIVER_CPUS SENDER_CPUS [EXPRESSION SHARE]
run_case() {
    local name=$1 file=$2 senders=$3 pps=$4 size=$5 rcpus=$6 scpus=$7 n
    share=${9:-1}
    filter=() words=() again=() rotate=() keptFiles=()
    if [ "$name" = full4-long ]; then  # as long as DURATION, into rotating files
        again=(--loop=0 --duration="$duration")
        keptFiles=(-W "$keep")
        # one pool: 10000 records of the frame size and their headers
        rotate=(-C "$(( (10000 * (size + 16) + 999999) / 1000000 ))" -W "$keep")
    fi
    [ -z "${8:-}" ] || { filter=(-f "$8"); words=("$8"); }
    pin=()
    [ -z "$rcpus" ] || pin=(taskset -c "$rcpus")
    for run in $(seq 1 "$runs"); do
        for n in "${!builds[@]}"; do
            run_lens "$name" "$run" "${builds[$n]}" "lens$(( ${#builds[@]} > 1 ? n + 1 : 0 ))" \
                "$file" "$senders" "$pps" "$size" "$scpus"
        done
        run_tcpdump "$name" "$run" "$work/dump.pcap" "$file" "$senders" "$pps" "$size" "$scpus"
        run_tcpdump "$name" "$run" /dev/null "$file" "$senders" "$pps" "$size" "$scpus"
    done
}

last=$(( $(nproc) - 1 ))
others=""
[ "$last" -lt 1 ] || others="1-$last"
for c in "${cases[@]}"; do
    case $c in
    full4) run_case full4 "$work/full.pcap" 4 0 1514 "" "" ;;
    full4-long) run_case full4-long "$work/full.pcap" 4 "${FULL_PACE:-0}" 1514 "" "" ;;
    small4) run_case small4 "$work/s64.pcap" 4 0 64 "" "" ;;
    small4-paced) run_case small4-paced "$work/s64.pcap" 4 "$pace4" 64 "" "" ;;
    small1) run_case small1 "$work/s64.pcap" 1 0 64 "" "" ;;
    small1-paced) run_case small1-paced "$work/s64.pcap" 1 "$pace1" 64 "" "" ;;
    small4-cpu0) run_case small4-cpu0 "$work/s64.pcap" 4 0 64 0 "$others" ;;
    small4-expr) run_case small4-expr "$work/s64.pcap" 4 0 64 "" "" 'ether[14:4] % 10 = 0' 10 ;;
    *) echo "no case $c" >&2; exit 2 ;;
    esac
done
