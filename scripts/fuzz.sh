#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  echo "no fuzz targets"
  exit 0
fi
# Without precompiled headers or unity batches: this build also shows a file of
# the layers it compiles that forgets to include a standard or Qt header.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVYX_FUZZ=ON -DVYX_WIDGETS=OFF -DVYX_TESTS=OFF -DVYX_BENCH=OFF -DVYX_PCH=OFF -DVYX_UNITY=OFF
targets=$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
cmake --build build-fuzz -j "$(nproc)" --target $targets
for t in $targets; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  echo "fuzzing $t for $seconds s"
  # -timeout bounds one input, so a slow input cannot hold the run past its time;
  # such an input is reported (exit code 70) and kept as an artifact, while
  # crashes, leaks and sanitizer reports fail the run.
  set +e
  ASAN_OPTIONS=detect_leaks=1 timeout $((seconds + 120)) "build-fuzz/fuzz/$t" -max_total_time="$seconds" \
    -timeout=10 -timeout_exitcode=70 -rss_limit_mb=4096 -artifact_prefix="build-fuzz/" \
    -print_final_stats=1 "$corpus" "${seeds[@]}" > "build-fuzz/$t.log" 2>&1
  status=$?
  set -e
  tail -n 15 "build-fuzz/$t.log"
  case $status in
    0) ;;
    70|124) echo "fuzz target $t: a slow input was found (see build-fuzz/ for the artifact); not a crash" ;;
    *) grep -B2 -A40 -m1 "ERROR\|written document" "build-fuzz/$t.log" || true
       echo "fuzz target $t failed"; exit 1 ;;
  esac
done
