#!/usr/bin/env bash
# Runs one fuzz target for a while over a copy of its seeds:
#   run-fuzz.sh PROGRAM WORKDIR SECONDS DICT SEEDDIR... [-- LIBFUZZER-OPTIONS...]
# WORKDIR gets corpus/ (the seeds, and what the run adds), crashes/ (inputs that crashed,
# timed out or broke a check) and tmp/. Without extra options the corpus starts afresh
# from the seeds and the run stops at the first finding (exit status non-zero); the long
# run (build.sh fuzz) keeps its corpus and passes options of its own.
set -euo pipefail
program=$1 work=$2 seconds=$3 dict=$4
shift 4
seeds=()
while (( $# )) && [[ $1 != -- ]]; do seeds+=("$1"); shift; done
[[ ${1:-} == -- ]] && shift
extra=("$@")

# The short run of the tests starts afresh from the seeds with a fixed random seed, so that a
# run of the same code explores the same inputs; the long run draws its own.
if (( ${#extra[@]} == 0 )); then rm -rf "$work/corpus"; extra=(-seed="${PLANOXA_FUZZ_SEED:-1}"); fi
mkdir -p "$work/corpus" "$work/crashes" "$work/tmp"
for s in "${seeds[@]}"; do
  [[ -d $s ]] && find "$s" -maxdepth 1 -type f ! -name '.*' -exec cp -n {} "$work/corpus/" \;
done

here=$(cd "$(dirname "$0")" && pwd)
export TMPDIR=$work/tmp
export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: see tests/CMakeLists.txt.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
export LSAN_OPTIONS=suppressions=$here/../tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
exec "$program" "$work/corpus" -dict="$dict" -artifact_prefix="$work/crashes/" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}"
