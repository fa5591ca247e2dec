#!/usr/bin/env bash
# One entry for everything:
#   ./build.sh view [FILE|URL] [options]   build the viewer (Release) and start it
#   ./build.sh test                        build with sanitizers and run every test
#   ./build.sh bench [filter]              build the benchmarks (Release) and run them
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

./setup.sh

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || {
    cat "$dir.configure.log"; exit 1; }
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
    cd build/test
    exec ctest --output-on-failure -j"$jobs"
    ;;
  bench)
    mkdir -p build
    configure build/bench -DCMAKE_BUILD_TYPE=Release -DPLANOXA_TESTS=OFF -DPLANOXA_BENCH=ON
    cmake --build build/bench --target planoxa-bench -- -j"$jobs"
    exec build/bench/bench/planoxa-bench ${1:+--benchmark_filter="$1"}
    ;;
  *)
    echo "usage: ./build.sh view [FILE] | test | bench [filter]" >&2
    exit 2
    ;;
esac
