#!/usr/bin/env bash
# Builds the plain configuration and runs the game from the repository root, where it
# finds Data/ and its font "Verdana.ttf". Installs whatever is missing first.
#   tools/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/install-deps.sh

build="$root/build/plain"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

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

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: the game needs a display: DISPLAY is not set" >&2
  exit 1
fi

exec "$game"
