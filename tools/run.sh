#!/usr/bin/env bash
# Builds the game program and runs it from the repository root, where it finds Data/
# and its font "Verdana.ttf". Installs whatever is missing first.
#   tools/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

no_display() {
  echo "run.sh: the game needs a display: $1" >&2
  echo "run.sh: run it from a graphical session, or set DISPLAY to an X server's display" >&2
  exit 1
}

# Before anything slow: without a display the game cannot open its window.
if [ -z "${DISPLAY:-}" ]; then
  no_display "DISPLAY is not set"
fi

# xdotool is among the dependencies; asking it for the screen's size connects to the
# display. Once it is installed the display is asked before anything else, so that a
# display without a server stops the script at once; on a machine that lacks it,
# after the installation.
display_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
if command -v xdotool >/dev/null 2>&1 && ! display_answers; then
  no_display "no X server answers on DISPLAY=$DISPLAY"
fi

bash tools/install-deps.sh

if ! display_answers; then
  no_display "no X server answers on DISPLAY=$DISPLAY"
fi

# Only the program: the tests, benchmarks and tools are not needed to play, and the
# run-time files in Data/ are committed.
build="$root/build/plain"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target torvane

game="$build/torvane"
if [ ! -x "$game" ]; then
  echo "run.sh: there is no game program yet: $game was not built (it needs game/main.cpp and the game sources)" >&2
  exit 1
fi

# The game's font: any freely licensed TrueType font under the name it asks for.
if [ ! -f "$root/Verdana.ttf" ]; then
  font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  if [ ! -f "$font" ]; then
    echo "run.sh: $font is missing (package fonts-dejavu-core)" >&2
    exit 1
  fi
  cp "$font" "$root/Verdana.ttf"
fi

exec "$game"
