#!/bin/sh
# tools/conformance_shares.sh BUILD_DIR [CORPUS] [OUT.tsv]
# Scores every page of the browser-screenshot corpus with conformance_check
# in three niced processes and prints the share of matching pages per set.
# The per-page verdicts go to OUT.tsv (conformance.tsv by default).
set -eu
build=${1:?usage: conformance_shares.sh BUILD_DIR [CORPUS] [OUT.tsv]}
here=$(cd "$(dirname "$0")/.." && pwd)
corpus=${2:-$here/../shared/conformance/css21}
out=${3:-conformance.tsv}
jobs=${JOBS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
i=0
while [ $i -lt "$jobs" ]; do
  nice "$build/tools/conformance_check" "$corpus" --shard $i/$jobs > "$tmp/$i.tsv" &
  i=$((i + 1))
done
wait
cat "$tmp"/*.tsv | grep -v '^#' | sort > "$out"
awk -F'\t' '{ split($1, p, "/"); n[p[1]]++; if ($2 == "pass") ok[p[1]]++; if ($5 == "red") red[p[1]]++ }
  END { for (s in n) printf "%s: %d of %d pages match (%.1f%%), %d show red the browser does not\n", s, ok[s], n[s], 100 * ok[s] / n[s], red[s] }' "$out"
