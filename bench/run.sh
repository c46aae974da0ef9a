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

for name in parse view refresh server; do
    echo "== tarvex-bench-$name"
    "$BUILD/bench/tarvex-bench-$name" \
        --benchmark_repetitions="$REPS" \
        --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$OUT/$name.json" --benchmark_out_format=json \
        | tee "$OUT/$name.txt"
done

echo "== program"
bench/program.sh "$BUILD" | tee "$OUT/program.txt"

echo
python3 bench/report.py "$OUT"
