#!/usr/bin/env bash
# Plays the real game for a scripted stretch under a private Xvfb and reports the
# steps it ran against the timer's ticks, and the main thread's CPU per step. The
# game itself is not changed: tools/GameProbe.c is preloaded into it (see there for
# how frames, steps and ticks are told apart).
#
#   tools/measure-game.sh [seconds]     play that long (60 by default)
#   tools/measure-game.sh --startup [runs]
#                                       time from launch to the first menu frame
#                                       (the game's third frame: the start-up
#                                       frame, the first pass's black frame, then
#                                       the menu), over that many launches (20)
#
# The play: key 1 (Chicago, easy, the first of the menu), then every quarter of a
# second the pointer moves to the next of a fixed series of places over the sky and
# the left button is clicked; every eighth time the right button fires the laser for
# half a second instead, and every fortieth key 1 starts a new game should the last
# one have ended (in play the key does nothing). Measure on a quiet machine: the figures
# describe the machine as much as the game when other work competes for it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=play
seconds=60
runs=20
if [ "${1:-}" = "--startup" ]; then
  mode=startup
  runs=${2:-20}
else
  seconds=${1:-60}
fi

bash tools/install-deps.sh
build="$root/build/plain"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${KAVEL_JOBS:-$(nproc)}" --target torvane torvane_probe >/dev/null
probe="$build/tools/libtorvane_probe.so"
if [ ! -f "$root/Verdana.ttf" ]; then cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$root/Verdana.ttf"; fi

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
. tools/xvfb.sh
start_private_xvfb 130 160
if [ -z "$xvfb_pid" ]; then
  echo "measure-game.sh: no free display number for Xvfb" >&2
  exit 1
fi

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$mode" = startup ]; then
  walls=()
  for _ in $(seq 0 "$runs"); do
    start=$(date +%s%N)
    TORVANE_PROBE_EXIT_AT_FRAME=3 LD_PRELOAD="$probe" "$build/torvane" >/dev/null 2>&1
    walls+=($(( ($(date +%s%N) - start) / 1000 )))
  done
  # The first launch warms the file cache and is left out.
  printf '%s\n' "${walls[@]:1}" | sort -n | awk '
    { v[NR] = $1 }
    END { printf "first menu frame after launch, %d launches: median %.1f ms, min %.1f ms, max %.1f ms\n",
                 NR, v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000 }'
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

TORVANE_PROBE_DIR="$work" LD_PRELOAD="$probe" "$build/torvane" >"$work/game.log" 2>&1 &
game_pid=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "measure-game.sh: the game's window did not appear" >&2
  exit 1
fi
sleep 1
# Keys go to the window under the pointer (there is no window manager).
xdotool mousemove --window "$window" 512 300
xdotool key 1
sleep 1
touch "$work/start"

end=$(( $(date +%s) + seconds ))
i=0
while [ "$(date +%s)" -lt "$end" ]; do
  i=$((i + 1))
  x=$(( (i * 397) % 960 + 32 ))
  y=$(( (i * 211) % 360 + 60 ))
  xdotool mousemove --window "$window" "$x" "$y" click 1
  if [ $((i % 40)) -eq 0 ]; then xdotool key 1; fi
  if [ $((i % 8)) -eq 0 ]; then
    xdotool mousedown 3
    sleep 0.5
    xdotool mouseup 3
  else
    sleep 0.25
  fi
done

touch "$work/stop"
for _ in $(seq 1 50); do
  [ -f "$work/report" ] && break
  sleep 0.1
done
xdotool mousemove --window "$window" 512 300 key Escape
sleep 0.3
xdotool key Escape
for _ in $(seq 1 50); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$game_pid" 2>/dev/null || true
game_pid=""
if [ ! -f "$work/report" ]; then
  echo "measure-game.sh: the game wrote no figures" >&2
  exit 1
fi
cat "$work/report"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
