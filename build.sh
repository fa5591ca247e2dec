#!/usr/bin/env bash
# One entry for everything:
#   ./build.sh view [FILE|URL] [options]   build the viewer (Release) and start it
#   ./build.sh test                        build with sanitizers and run every test, then
#                                          build the fuzz targets (clang) and run each briefly
#   ./build.sh fuzz [seconds]              run each fuzz target at length (600 s each)
#   ./build.sh bench [filter]              build the benchmarks (Release) and run them
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
# PLANOXA_JOBS limits the parallel jobs of the build and the tests (every core without it).
jobs=${PLANOXA_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "build.sh: PLANOXA_JOBS must be a positive number, not '$jobs'" >&2
  exit 2
fi

./setup.sh

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || {
    cat "$dir.configure.log"; exit 1; }
}

configure_fuzz() {  # the fuzz targets: clang, libFuzzer and the sanitizers, no unit tests
  CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DPLANOXA_TESTS=OFF -DPLANOXA_FUZZ=ON
}

mode=${1:-view}
shift || true
case "$mode" in
  view)
    mkdir -p build
    configure build/release -DCMAKE_BUILD_TYPE=Release -DPLANOXA_TESTS=OFF
    cmake --build build/release --target planoxa-view -- -j"$jobs"
    exec build/release/host/planoxa-view "$@"
    ;;
  test)
    mkdir -p build
    configure build/test -DCMAKE_BUILD_TYPE=Debug -DPLANOXA_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
    cmake --build build/test -- -j"$jobs"
    status=0
    (cd build/test && ctest --output-on-failure -j"$jobs") || status=1
    # The fuzz targets with clang in a folder of their own, each run for a minute.
    configure_fuzz
    cmake --build build/fuzz --target planoxa-fuzzers -- -j"$jobs"
    (cd build/fuzz && ctest --output-on-failure -j3) || status=1
    exit "$status"
    ;;
  fuzz)
    seconds=${1:-600}
    mkdir -p build
    configure_fuzz
    cmake --build build/fuzz --target planoxa-fuzzers -- -j"$jobs"
    # Each target in turn on two worker processes; the corpus of earlier long runs is kept,
    # and a run goes on past its findings, which it keeps in build/fuzz/long/TARGET/crashes.
    found=0
    for target in fuzz_construction fuzz_legacy fuzz_term fuzz_condition fuzz_rtf; do
      seeds=("fuzz/corpus/$target")
      [[ $target == fuzz_construction ]] && seeds+=(examples)
      work=build/fuzz/long/$target
      echo "fuzz: $target for $seconds s (log: $work.log)"
      mkdir -p "$work"
      bash fuzz/run-fuzz.sh "build/fuzz/fuzz/$target" "$root/$work" "$seconds" "fuzz/dict/$target.dict" \
        "${seeds[@]}" -- -fork=2 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 > "$work.log" 2>&1 || true
      runs=$(grep -o '^#[0-9]*' "$work.log" | tail -1 | tr -d '#')
      findings=$(find "$work/crashes" -type f | wc -l)
      echo "fuzz: $target: ${runs:-0} executions, $findings inputs in $work/crashes"
      (( findings == 0 )) || found=1
    done
    exit "$found"
    ;;
  bench)
    mkdir -p build
    configure build/bench -DCMAKE_BUILD_TYPE=Release -DPLANOXA_TESTS=OFF -DPLANOXA_BENCH=ON
    cmake --build build/bench --target planoxa-bench -- -j"$jobs"
    exec build/bench/bench/planoxa-bench ${1:+--benchmark_filter="$1"}
    ;;
  *)
    echo "usage: ./build.sh view [FILE] | test | bench [filter] | fuzz [seconds]" >&2
    exit 2
    ;;
esac
