# A private X server, the one starter of every window test and of the window
# figures. Source it, then `start_xvfb` sets DISPLAY and XVFB_PID and
# `stop_xvfb` ends that server. Run as a program (the window driver,
# drive.py, does), it starts a server, writes its display (":N") on
# standard output and keeps it until its standard input ends, so that a
# test that dies takes its server with it.
#
# Xvfb picks a free display itself (-displayfd) and writes the number once
# it listens: two runs at once never share a display, and a lock file that
# a killed server left behind is stepped over.

start_xvfb() {
  local ready n i
  ready=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$ready" </dev/null >/dev/null 2>&1 &
  XVFB_PID=$!
  for i in $(seq 1 200); do
    if read -r n <"$ready" && [ -n "$n" ]; then
      rm -f "$ready"
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      break
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$ready"
  echo "could not start Xvfb" >&2
  stop_xvfb
  return 1
}

stop_xvfb() {
  # A server ended with SIGTERM removes its lock file; a killed one does not.
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  trap stop_xvfb EXIT
  trap 'exit 1' TERM INT HUP
  start_xvfb || exit 1
  echo "$DISPLAY"
  while read -r _; do :; done
fi
