#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and runs
# each for the given number of seconds (default 120) on a scratch copy of its seed
# corpus, so the seeds in tests/fuzz/corpus stay as they are.
#   tools/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-120}
bash tools/install-deps.sh
CC=clang CXX=clang++ cmake -S tests/fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$(nproc)"
for corpus in "$root"/tests/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  scratch=$(mktemp -d)
  cp -r "$corpus." "$scratch/"
  echo "=== $name for ${seconds}s ==="
  (cd "$scratch" && "$root/build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=4096 "$scratch")
  rm -rf "$scratch"
done
