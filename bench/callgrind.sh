#!/usr/bin/env bash
# Instruction counts (callgrind's Ir) beside the benchmarks' times.
#
#   bench/callgrind.sh BENCH_BINARY FILTER [BENCHMARK_ARGS...]
#       Runs the one benchmark FILTER matches (an anchored regex is safest,
#       e.g. '^BM_TableFirstLayout/10000$') under callgrind and prints the
#       instructions of its timed part per iteration: only what runs between
#       the timer's start (ResumeTiming) and stop (PauseTiming) is counted,
#       so set-up, paused steps and the benchmark library's own run are left
#       out, as the times leave them out. The benchmark runs its fewest
#       iterations (one, unless it fixes its own count).
#
#   bench/callgrind.sh --pin CORE BENCH_BINARY FILTER [BENCHMARK_ARGS...]
#       The same, then the benchmark's median time of five repetitions run
#       natively on that one core (taskset), to report beside the count.
#
#   bench/callgrind.sh --whole COMMAND [ARGS...]
#       Counts the whole process, start to exit (e.g. tools/render_html).
#
# Keep the release build's binaries (-O2 -DNDEBUG) for figures; a debug or
# sanitizer build counts something else. Needs valgrind (scripts/install-deps.sh).
set -euo pipefail

die() { echo "callgrind.sh: $*" >&2; exit 2; }
command -v valgrind >/dev/null || die "valgrind is not installed (run scripts/install-deps.sh)"
(($# >= 2)) || die "usage: $0 BENCH_BINARY FILTER [ARGS...] | $0 --whole COMMAND [ARGS...]"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The total Ir of one callgrind output file (its "summary:" or "totals:" line).
irOf() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }

if [[ $1 == --whole ]]; then
  shift
  valgrind --tool=callgrind --callgrind-out-file="$out/whole" "$@" >"$out/stdout" 2>"$out/log" ||
    { cat "$out/log" >&2; die "the command failed under callgrind"; }
  ir=$(irOf "$out/whole")
  awk -v ir="$ir" 'BEGIN { printf "whole process: %d Ir (%.1f M)\n", ir, ir / 1e6 }'
  exit 0
fi

pin=
if [[ $1 == --pin ]]; then
  (($# >= 4)) || die "usage: $0 --pin CORE BENCH_BINARY FILTER [ARGS...]"
  pin=$2
  shift 2
fi
bin=$1 filter=$2
shift 2
[[ -x $bin ]] || die "no benchmark binary at $bin"
mapfile -t names < <("$bin" --benchmark_filter="$filter" --benchmark_list_tests=true "$@")
((${#names[@]} == 1)) || die "the filter must match exactly one benchmark; it matches ${#names[@]}: ${names[*]:-none}"

# Each entry to ResumeTiming zeroes what ran since the last dump (untimed
# work), each entry to PauseTiming dumps what ran since (timed work); the
# dump at exit holds untimed work again and is left out.
valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" \
  --zero-before='benchmark::State::ResumeTiming()' --dump-before='benchmark::State::PauseTiming()' \
  "$bin" --benchmark_filter="$filter" --benchmark_min_time=0 --benchmark_format=json "$@" \
  >"$out/json" 2>"$out/log" || { cat "$out/log" >&2; die "the benchmark failed under callgrind"; }

iterations=$(awk -F: '/"iterations"/ { gsub(/[ ,]/, "", $2); print $2; exit }' "$out/json")
[[ -n $iterations && $iterations -gt 0 ]] || die "no iterations reported (skipped? see $bin's output)"
total=0 dumps=0
for f in "$out"/cg.*.*; do
  [[ -e $f ]] || continue
  grep -q '^desc: Trigger: --dump-before' "$f" || continue
  total=$((total + $(irOf "$f")))
  dumps=$((dumps + 1))
done
((dumps > 0)) || die "no timed part was counted (the benchmark library's symbols not found?)"
awk -v name="${names[0]}" -v total="$total" -v n="$iterations" -v dumps="$dumps" 'BEGIN {
  printf "%s: %d Ir per iteration (%.1f M; %d iterations, %d timed parts)\n", name, total / n, total / n / 1e6, n, dumps }'

if [[ -n $pin ]]; then
  command -v taskset >/dev/null || die "taskset is not installed"
  taskset -c "$pin" "$bin" --benchmark_filter="$filter" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json "$@" >"$out/timed" 2>"$out/log" ||
    { cat "$out/log" >&2; die "the pinned run failed"; }
  # The median's real time, in the benchmark's own unit.
  awk '/"aggregate_name": "median"/ { m = 1 } m && /"real_time"/ { gsub(/[ ,]/, ""); split($0, a, ":"); t = a[2] }
       m && /"time_unit"/ { gsub(/[ ",]/, ""); split($0, a, ":"); printf "  median of 5 on core %s: %.3f %s\n", core, t, a[2]; exit }' \
    core="$pin" "$out/timed"
fi
