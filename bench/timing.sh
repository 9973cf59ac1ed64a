# What the comparison scripts share; sourced, not run.

# seconds COMMAND...: runs it, its standard output thrown away, and prints
# its wall-clock seconds. Its standard error goes where the caller's does.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

# median: the middle of the numbers on standard input, one a line.
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# needs TOOL...: ends the script with status 2 unless each is installed.
needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
    done
}
