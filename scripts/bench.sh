#!/usr/bin/env bash
# Builds the native Google Benchmark programs and runs them. Each compares
# against its peer in the same run where one exists: the XML reader against
# pugixml, the download client against curl (from nginx on loopback), so
# the ratios hold even on a busy machine. Figures only: nothing here fails on
# a number. The player's and the start-up's benchmarks run under Wine:
# player/bench.sh and scripts/bench-startup.sh.
#   scripts/bench.sh [xml|service|updater ...]   (default: all three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

names=("$@")
[ ${#names[@]} -eq 0 ] && names=(xml service updater)
targets=()
for n in "${names[@]}"; do targets+=("kavrel_${n}_benchmark"); done

cmake --preset native >/dev/null
cmake --build --preset native --target "${targets[@]}"
for t in "${targets[@]}"; do
  program=$(find build/native -type f -name "$t" -perm -u+x | head -n 1)
  if [ -z "$program" ]; then
    echo "bench: $t was not built (KAVREL_BENCHMARKS off?)" >&2
    exit 1
  fi
  echo "== $t"
  "$program" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
done
