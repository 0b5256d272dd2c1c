#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and runs
# each for the given number of seconds (default 120) on a scratch copy of its seed
# corpus, so the seeds in tests/fuzz/corpus stay as they are. A target with a
# dictionary (tests/fuzz/<target>.dict) runs with it.
#   tools/fuzz.sh [seconds] [target...]     every target when none is named
# KAVEL_JOBS sets the number of parallel build jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-120}
shift || true
jobs=${KAVEL_JOBS:-$(nproc)}
bash tools/install-deps.sh
CC=clang CXX=clang++ cmake -S tests/fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$jobs"
if [ $# -eq 0 ]; then
  set --
  for corpus in "$root"/tests/fuzz/corpus/*/; do set -- "$@" "$(basename "$corpus")"; done
fi
for name in "$@"; do
  corpus="$root/tests/fuzz/corpus/$name"
  if [ ! -d "$corpus" ]; then
    echo "no seed corpus for '$name' in tests/fuzz/corpus" >&2
    exit 2
  fi
  options=(-max_total_time="$seconds" -max_len=4096)
  if [ -f "$root/tests/fuzz/$name.dict" ]; then options+=(-dict="$root/tests/fuzz/$name.dict"); fi
  scratch=$(mktemp -d)
  cp -r "$corpus/." "$scratch/"
  echo "=== $name for ${seconds}s ==="
  if ! (cd "$scratch" && "$root/build/fuzz/fuzz_$name" "${options[@]}" "$scratch"); then
    echo "fuzz_$name failed; its inputs and crash files are kept in $scratch" >&2
    exit 1
  fi
  rm -rf "$scratch"
done
