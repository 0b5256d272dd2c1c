#!/usr/bin/env bash
# Installs what is missing, builds the whole suite three times (plain, with
# AddressSanitizer and UBSan, and with ThreadSanitizer) and runs each build with
# CTest. Tests that open windows run under Xvfb: one is started here when no
# display is set, and one connection to the display is held for the whole run.
#   tools/test.sh                  plain, ASan/UBSan and TSan builds
#   tools/test.sh plain            only the plain build
#   tools/test.sh asan|tsan        only that sanitizer build
#   tools/test.sh plain tsan ...   the builds named, in that order
# KAVEL_JOBS sets the number of parallel build and test jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/install-deps.sh

configs=("${@:-plain asan tsan}")
read -r -a configs <<< "${configs[*]}"
jobs=${KAVEL_JOBS:-$(nproc)}

. tools/xvfb.sh
xvfb_pid=""
hold_pid=""
cleanup() {
  if [ -n "$hold_pid" ]; then kill "$hold_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  start_private_xvfb 90 120
fi
# A display named from outside may reset between two tests and refuse the next.
hold_display
if [ -z "$hold_pid" ]; then
  echo "test.sh: the display $DISPLAY does not answer" >&2
  exit 2
fi

status=0
for cfg in "${configs[@]}"; do
  case "$cfg" in
    plain) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan)  opts=(-DCMAKE_BUILD_TYPE=Debug -DKAVEL_SANITIZE=address) ;;
    tsan)  opts=(-DCMAKE_BUILD_TYPE=Debug -DKAVEL_SANITIZE=thread) ;;
    *) echo "unknown configuration '$cfg'" >&2; exit 2 ;;
  esac
  build="$root/build/$cfg"
  echo "=== $cfg build ==="
  cmake -S "$root" -B "$build" "${opts[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
  echo "=== $cfg tests ==="
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 || status=1
done
exit $status
