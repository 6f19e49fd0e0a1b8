#!/bin/sh
# Runs benchmark binaries that are already built (this script builds nothing) and sums up the
# ratio lines they print: our throughput over the reference measured in the same run.
#   bench/run.sh BUILD/bench/bench_cipher [more binaries...] [-- benchmark flags for each]
set -u

usage() {
    echo "usage: $0 BENCH_BINARY... [-- BENCHMARK_FLAGS...]" >&2
    exit 2
}

bins=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case "$1" in -h | --help) usage ;; esac
    bins="$bins$1
"
    shift
done
[ $# -gt 0 ] && shift # the "--"
[ -n "$bins" ] || usage

log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
status=0
summary=""
while IFS= read -r bin <&3; do
    [ -n "$bin" ] || continue
    if [ ! -x "$bin" ]; then
        echo "$0: $bin is not an executable; build it first" >&2
        status=1
        continue
    fi
    echo "== $bin"
    "$bin" "$@" >"$log" || { echo "$0: $bin failed" >&2; status=1; }
    cat "$log"
    # Strip colour codes, keep "ratio NAME VALUE ..." lines.
    ratios=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep '^ratio ' | sed "s|^ratio |$(basename "$bin") |")
    [ -n "$ratios" ] && summary="$summary$ratios
"
done 3<<EOF_BINS
$bins
EOF_BINS

echo "== ratios (ours / reference throughput)"
if [ -n "$summary" ]; then printf '%s' "$summary"; else echo "(none reported)"; fi
exit $status
