#!/bin/sh
# `make bench`: builds the benchmarks in Release, runs each with repeated,
# interleaved repetitions, measures the program from outside, and prints
# the medians with their ratios and goals. Results stay in
# BUILD_DIR/bench-results (JSON from Google Benchmark, program.txt).
#
#   bench/run.sh [BUILD_DIR]        (default build-bench)
#   TARVEX_BENCH_REPETITIONS=N      repetitions per benchmark (default 10)
#   CMAKE_ARGS="-D..."              extra configure options
set -eu

cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
REPS=${TARVEX_BENCH_REPETITIONS:-10}
JOBS=${JOBS:-2}
OUT=$BUILD/bench-results

# shellcheck disable=SC2086 # CMAKE_ARGS is a list of options
cmake --preset bench -B "$BUILD" ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$JOBS" --target bench-all
mkdir -p "$OUT"

# Each writes its file first and shows it after: a pipe into tee would
# hide a failure behind tee's own status.
for name in parse view refresh server; do
    echo "== tarvex-bench-$name"
    "$BUILD/bench/tarvex-bench-$name" \
        --benchmark_repetitions="$REPS" \
        --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$OUT/$name.json" --benchmark_out_format=json \
        > "$OUT/$name.txt" || { cat "$OUT/$name.txt"; echo "tarvex-bench-$name failed" >&2; exit 1; }
    cat "$OUT/$name.txt"
done

echo "== program"
bench/program.sh "$BUILD" > "$OUT/program.txt" || { cat "$OUT/program.txt"; echo "program.sh failed" >&2; exit 1; }
cat "$OUT/program.txt"

echo
python3 bench/report.py "$OUT"
