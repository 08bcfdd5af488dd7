#!/usr/bin/env bash
# The real window under a private Xvfb: the probe program shows the default
# palette as swatches; a click and keys go in with xdotool, a screenshot
# comes out with ImageMagick, and the colours of a few swatches are checked
# against the colour registers at 8 bits, at 2x and, resized, at 3x between
# black bands; the text screen shows its cells' colours and a blinking
# cursor, and a click there arrives in the text mode's driver coordinates.
# Q, closing the window and Escape
# must each end the program with status 0; without a display it says so
# in one line and ends with status 1.
# Usage: window_test.sh PROBE OUTPUT-DIR [CLOSE-HELPER]
set -uo pipefail
probe=$(realpath "$1")
outdir=$(realpath "$2")
closer=${3:+$(realpath "$3")}
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool xdpyinfo import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (make test installs it)"
    exit 77
  fi
done

# Libraries under the program (X, D-Bus) keep a few allocations to the end;
# the leak checker of a sanitizer build is told so, and still sees ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp:print_suppressions=0"

source "$here/xvfb.sh"
work=$(mktemp -d)
probe_pid=
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb || exit 1

failures=0
shot=$work/shot.png
rm -f "$outdir/window_test_failure.png"
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
  if [ -f "$shot" ]; then
    cp "$shot" "$outdir/window_test_failure.png"
    echo "screenshot: $outdir/window_test_failure.png"
  fi
}

# Starts the probe and waits for its window; sets probe_pid and window.
start_probe() {
  : >"$work/out"
  (cd "$work" && exec "$probe" </dev/null >"$work/out" 2>"$work/err") &
  probe_pid=$!
  window=
  local i
  for i in $(seq 1 200); do
    kill -0 "$probe_pid" 2>/dev/null || break
    window=$(xdotool search --onlyvisible --name '^mbkedit' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  if [ -z "$window" ]; then
    fail "no window appeared"
    cat "$work/err"
    return 1
  fi
}

# Waits for the probe to end and checks its status.
expect_exit_zero() {
  local what=$1 i status
  for i in $(seq 1 100); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$probe_pid" 2>/dev/null; then
    fail "$what: the program did not end"
    kill "$probe_pid"
  fi
  wait "$probe_pid"
  status=$?
  probe_pid=
  [ "$status" -eq 0 ] || { fail "$what: exit status $status"; cat "$work/err"; }
}

# The colour at a pixel of the window's screenshot, as "r,g,b" at 8 bits.
pixel() {
  convert "$shot" -format "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:
}

# The centre of swatch c in the window at 2x: screen (c%16*20+10, c/16*12+6).
swatch_pixel() {
  pixel $((($1 % 16 * 20 + 10) * 2)) $((($1 / 16 * 12 + 6) * 2))
}

# Waits until the output has a line, for at most two seconds.
expect_line() {
  local line=$1 i
  for i in $(seq 1 40); do
    grep -qx "$line" "$work/out" && return 0
    sleep 0.05
  done
  fail "expected the line '$line'; the program said: $(tr '\n' '|' <"$work/out")"
}

# ---- swatches, a click, keys, then Q ----
if start_probe; then
  size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$size" = 640x400 ] || fail "window is $size, expected 640x400"
  # Registers of the default palette and their 8-bit colours (v * 255 / 63,
  # rounded): 4 is (42,0,0), 40 is (63,0,0), 100 is (45,63,63), 20 is grey 14.
  declare -A want=([4]="170,0,0" [40]="255,0,0" [100]="182,255,255" [20]="57,57,57" [0]="0,0,0")
  for i in $(seq 1 40); do
    import -window "$window" "$shot" 2>/dev/null && [ "$(swatch_pixel 4)" = "${want[4]}" ] && break
    sleep 0.05
  done
  for c in "${!want[@]}"; do
    got=$(swatch_pixel "$c")
    [ "$got" = "${want[$c]}" ] || fail "swatch $c is ($got), expected (${want[$c]})"
  done
  # Below the 16 rows of swatches and around the picture all is black.
  [ "$(pixel 320 396)" = "0,0,0" ] || fail "the bottom band is not black"

  # A click at window pixel (45, 30) is screen pixel (22, 15): swatch 17,
  # driver coordinates (44, 15).
  xdotool mousemove --window "$window" 45 30 click 1
  expect_line "press 44 15"
  sleep 0.1
  import -window "$window" "$shot" 2>/dev/null
  [ "$(pixel 76 44)" = "255,255,255" ] || fail "the clicked swatch is ($(pixel 76 44)), expected white"

  # Keys go in as real input (XTEST) to the window under the pointer.
  # Key words: scan code high, character low; extended keys have character 0.
  # F11 switches the window to full screen and back and reaches nobody.
  # B rings the bell: a tone where there is sound, nothing here, and the
  # program goes on.
  xdotool key a Left F1 Return BackSpace Tab Delete F11 F11 shift+b
  for line in "key 1E61" "key 4B00" "key 3B00" "key 1C0D" "key 0E08" "key 0F09" "key 5300" "key 3042"; do
    expect_line "$line"
  done
  got=$(grep -c '^key' "$work/out")
  [ "$got" -eq 8 ] || fail "expected 8 keys, the program saw $got: $(tr '\n' '|' <"$work/out")"

  # 1000 x 700 holds 3x (960 x 600) with black bands of 20 and 50 pixels.
  xdotool windowsize "$window" 1000 700
  for i in $(seq 1 40); do
    import -window "$window" "$shot" 2>/dev/null && [ "$(pixel 290 68)" = "${want[4]}" ] && break
    sleep 0.05
  done
  [ "$(pixel 290 68)" = "${want[4]}" ] || fail "at 3x swatch 4 is ($(pixel 290 68)), expected (${want[4]})"
  [ "$(pixel $((20 + 100 % 16 * 60 + 30)) $((50 + 100 / 16 * 36 + 18)))" = "${want[100]}" ] ||
    fail "at 3x swatch 100 is not (${want[100]})"
  [ "$(pixel 10 350)" = "0,0,0" ] && [ "$(pixel 500 25)" = "0,0,0" ] || fail "at 3x the bands are not black"

  # The text screen at 640 x 400, centred at (180, 150): a blank yellow-on-
  # blue cell at row 1, column 5, and the cursor blinking in light grey
  # under row 3, column 6.
  xdotool key t
  expect_line "text"
  on=0 off=0
  for i in $(seq 1 12); do
    import -window "$window" "$shot" 2>/dev/null
    case "$(pixel $((180 + 43)) $((150 + 45)))" in
      170,170,170) on=$((on + 1)) ;;
      0,0,0) off=$((off + 1)) ;;
    esac
    sleep 0.08
  done
  [ "$(pixel $((180 + 35)) $((150 + 8)))" = "0,0,170" ] || fail "the blue text cell is ($(pixel 215 158))"
  [ "$on" -gt 0 ] && [ "$off" -gt 0 ] || fail "the cursor did not blink: $on shots on, $off off"
  # In text mode the driver counts 640 x 200: window (281, 201) is (101, 25).
  xdotool mousemove --window "$window" 281 201 click 1
  expect_line "press 101 25"

  xdotool key q
  expect_line "key 1071"
  expect_exit_zero "Q"
fi

# ---- closing the window ends the program, no key typed ----
if [ -n "$closer" ] && start_probe; then
  "$closer" "$window"
  expect_exit_zero "closing the window"
  if grep -q '^key' "$work/out"; then fail "closing the window typed a key: $(tr '\n' '|' <"$work/out")"; fi
fi

# ---- Escape ----
if start_probe; then
  xdotool mousemove --window "$window" 100 100
  xdotool key Escape
  expect_line "key 011B"
  expect_exit_zero "Escape"
fi

# ---- no display: one line saying so, status 1, and no window ----
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$probe" </dev/null >"$work/out" 2>"$work/err")
status=$?
[ "$status" -eq 1 ] || fail "without a display: exit status $status, expected 1"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^mbk_window_probe: needs a display (.\+)$' "$work/err" ||
  fail "without a display the program said: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "window test passed"
