#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of
# seconds (default 60), as many at once as the machine has processors. Each
# target's saved corpus is then replayed in a fresh process: every input starts
# from a fresh state, so the replay reaches the coverage the run reached
# (both figures are printed).
#   ./scripts/fuzz.sh [SECONDS [BUILD]]
# BUILD names a build folder already configured with clang and VYX_FUZZ=ON (CI
# fuzzes in its sanitizer build); without it the targets are built in build-fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-}
jobs=${FUZZ_JOBS:-$(nproc)}
if ! ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  echo "no fuzz targets"
  exit 0
fi
if [ -z "$build" ]; then
  build=build-fuzz
  # Without precompiled headers or unity batches: this build also shows a file of
  # the layers it compiles that forgets to include a standard or Qt header.
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVYX_FUZZ=ON -DVYX_WIDGETS=OFF -DVYX_TESTS=OFF -DVYX_BENCH=OFF -DVYX_PCH=OFF -DVYX_UNITY=OFF
fi
# Only the targets this configuration has: some need the widget layers, which
# the build without widgets leaves out.
available=$(cmake --build "$build" --target help | sed -n 's/^\([A-Za-z0-9_]*_fuzz\):.*/\1/p')
targets=
for t in $(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//'); do
  if grep -qx "$t" <<< "$available"; then
    targets="$targets $t"
  else
    echo "skipping $t: not part of this configuration"
  fi
done
cmake --build "$build" -j "$(nproc)" --target $targets

# Qt's hashes are seeded per process; a fixed seed makes a replay walk the same paths.
export QT_HASH_SEED=0
asan=detect_leaks=1
# A long run keeps no allocation stacks: the sanitizer's own store of them grows
# for hours. A finding replays from its artifact, with stacks, in a fresh process.
if [ "$seconds" -gt 600 ]; then
  asan=$asan:malloc_context_size=0
fi

# run TARGET: fuzzes one target, then replays what it saved; writes
# $build/TARGET.log, .replay.log and .status.
run() {
  local t=$1 corpus=$build/corpus/$1 seeds=() status
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  # -timeout bounds one input, so a slow input cannot hold the run past its time;
  # such an input is reported (exit code 70) and kept as an artifact, while
  # crashes, leaks and sanitizer reports fail the run.
  # The crypto provider's stand-in, a test fixture over OpenSSL, ends a long run
  # with a few blocks lost inside libcrypto's own state: see its suppression
  # file, which stands in for the caller's for that target alone.
  # Without a setting of its own, the leak check takes the suppressions of Qt's and
  # fontconfig's lifetime allocations (the targets over widgets load fonts).
  local lsan=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
  case $t in vcert_provider_fuzz | validata_provider_fuzz) lsan=suppressions=$PWD/scripts/lsan_vcert_fuzz.supp ;; esac
  set +e
  ASAN_OPTIONS=$asan LSAN_OPTIONS=$lsan timeout $((seconds + 120)) "$build/fuzz/$t" -max_total_time="$seconds" \
    -timeout=10 -timeout_exitcode=70 -rss_limit_mb=4096 -artifact_prefix="$build/$t-" \
    -print_final_stats=1 "$corpus" "${seeds[@]}" > "$build/$t.log" 2>&1
  status=$?
  if [ "$status" -eq 0 ]; then
    ASAN_OPTIONS=$asan LSAN_OPTIONS=$lsan timeout 600 "$build/fuzz/$t" -runs=0 -timeout=10 -rss_limit_mb=4096 \
      "$corpus" "${seeds[@]}" > "$build/$t.replay.log" 2>&1 || status=$?
  fi
  set -e
  echo "$status" > "$build/$t.status"
}

for t in $targets; do
  rm -f "$build/$t.status" "$build/$t.replay.log"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $t for $seconds s"
  run "$t" &
done
wait

# The coverage figure libFuzzer printed last: the run's end, or the replay's load.
coverage() { grep -o 'cov: [0-9]*' "$1" 2>/dev/null | tail -n 1 | cut -d' ' -f2; }

failed=()
for t in $targets; do
  status=$(cat "$build/$t.status" 2>/dev/null || echo 1)
  echo "=== $t"
  tail -n 15 "$build/$t.log"
  case $status in
    0) echo "coverage: run $(coverage "$build/$t.log"), replay of the saved corpus $(coverage "$build/$t.replay.log")" ;;
    70|124) echo "fuzz target $t: a slow input was found (see $build/ for the artifact); not a crash" ;;
    *) grep -B2 -A40 -m1 "ERROR\|written document" "$build/$t.log" "$build/$t.replay.log" 2>/dev/null || true
       echo "fuzz target $t failed"
       failed+=("$t") ;;
  esac
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed fuzz targets: ${failed[*]}"
  exit 1
fi
