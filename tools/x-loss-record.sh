#!/usr/bin/env bash
# Takes the X display away from the program in each of four ways, a number of times
# each (100 by default), and prints how the program ended each time: the record of
# the README. Each run is a run of the suite's own test of that case, in a child
# process on an X server of its own (tests/support/Allegro5/A5XLossTestUtil.hpp):
#   the X server gone       the server killed while the program draws
#   the client killed       the program's X client killed by another client
#   the focus refused       X refuses the program a focus request (another client
#                           unmaps the window between the look and the request):
#                           here each run is one refused request, and the program
#                           is expected to go on
#   the window being made   the server killed 0.05 to 0.3 s after the program starts
#                           making its window
#
#   tools/x-loss-record.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-100}

bash tools/install-deps.sh
build="$root/build/plain"
cases=(
  "allegro5_Allegro5XConnectionLossTest *"
  "allegro5_Allegro5XClientKilledTest *"
  "allegro5_Allegro5X11FocusTest Allegro5X11Focus.ARefusedFocusRequestWarnsAndTheProgramGoesOn"
  "allegro5_Allegro5XLossDuringWindowCreationTest *"
)
targets=()
for c in "${cases[@]}"; do targets+=("${c%% *}"); done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${KAVEL_JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# The tests start X servers of their own; they only ask that a display is set.
if [ -z "${DISPLAY:-}" ]; then
  . tools/xvfb.sh
  start_private_xvfb 170 200
fi

echo "commit $(git rev-parse --short HEAD), $runs runs a case, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for c in "${cases[@]}"; do
  test=${c%% *}
  filter=${c#* }
  mkdir -p "$work/$test"
  if ! (cd "$work/$test" && KAVEL_X_LOSS_RUNS=$runs "$build/tests/$test" --gtest_filter="$filter" >"$work/$test.out" 2>&1); then
    status=1
  fi
  if ! grep '^x-loss record | ' "$work/$test.out" | sed 's/^x-loss record | //'; then
    echo "$test printed no record; its output ends:"
    tail -n 20 "$work/$test.out"
    status=1
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
