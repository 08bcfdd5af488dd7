# A private X server for the window test and the window figures. Source it,
# then `start_xvfb` sets DISPLAY and XVFB_PID; `stop_xvfb` ends that server.
# The display number is the first free one from 90 up; a server is ours only
# when its lock file names our process, so two runs at once never share one.

start_xvfb() {
  local n lock pid i
  for n in $(seq 90 140); do
    lock=/tmp/.X$n-lock
    [ -e "$lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset </dev/null >/dev/null 2>&1 &
    pid=$!
    for i in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      if [ "$(tr -d ' \n' 2>/dev/null <"$lock")" = "$pid" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        XVFB_PID=$pid
        return 0
      fi
      sleep 0.05
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  echo "could not start Xvfb on any display from :90 to :140" >&2
  return 1
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  fi
}
