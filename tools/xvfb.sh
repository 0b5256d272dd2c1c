# Sourced by the scripts that need a display: start_private_xvfb FIRST LAST starts
# Xvfb on the first free display number in that range, exports DISPLAY and sets
# xvfb_pid (empty when no number was free); the caller kills it when done.
#
# An X server resets itself each time its last client leaves, and a process that
# connects while it resets is refused: Allegro then starts without a display and no
# window opens. Test processes come and go on one server, so the server started
# here never resets (-noreset), and hold_display keeps one connection open to any
# other server DISPLAY names, which keeps that one from resetting too.
start_private_xvfb() {
  xvfb_pid=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      break
    fi
  done
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/${DISPLAY#:}" ] || [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break
    sleep 0.1
  done
}

# hold_display: one client stays connected to DISPLAY until the caller kills
# hold_pid (empty when the display could not be reached); returns once it is
# connected. Its sleeps are chained in one process, so it never reconnects: a day
# in all.
hold_display() {
  hold_pid=""
  local sleeps=()
  for _ in $(seq 1 48); do sleeps+=(sleep 1800); done
  exec {hold_fd}< <(exec xdotool getdisplaygeometry "${sleeps[@]}" 2>/dev/null)
  hold_pid=$!
  local geometry=""
  if ! read -r -t 10 -u "$hold_fd" geometry || [ -z "$geometry" ]; then
    kill "$hold_pid" 2>/dev/null || true
    hold_pid=""
  fi
  exec {hold_fd}<&-
}
