#!/usr/bin/env bash
# Measures mbkedit beside two peers, in one run under one Xvfb:
#   - Tiled, the level editor a user would pick instead;
#   - DOSBox left idle at its prompt, how a DOS-era program runs today.
# For each: seconds from start until its window is mapped (median of RUNS
# starts), CPU seconds over IDLE_SECONDS of idle, resident memory after it,
# and CPU seconds while the pointer moves over its window at 60 moves a
# second for MOTION_SECONDS (the user at work).
# Prints a Markdown table; with --write FILE it also writes it to FILE.
#
# usage: bench/peers.sh [--write FILE] [MBKEDIT]
#   MBKEDIT (argument or environment) defaults to build/release/mbkedit.
#   RUNS (default 3), IDLE_SECONDS (default 10) and MOTION_SECONDS
#   (default 5) may be set in the
#   environment, for a quick try; the committed figures use the defaults.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
command_line="bench/peers.sh"
for a in "$@"; do command_line+=" $(printf '%q' "$a")"; done
[ -n "${MBKEDIT:-}" ] && command_line="MBKEDIT=$(printf '%q' "$MBKEDIT") $command_line"
[ -n "${RUNS:-}" ] && command_line="RUNS=$RUNS $command_line"
[ -n "${IDLE_SECONDS:-}" ] && command_line="IDLE_SECONDS=$IDLE_SECONDS $command_line"
[ -n "${MOTION_SECONDS:-}" ] && command_line="MOTION_SECONDS=$MOTION_SECONDS $command_line"

write_to=""
mbkedit="${MBKEDIT:-}"
while [ $# -gt 0 ]; do
  case "$1" in
    --write)
      [ $# -ge 2 ] || { echo "--write needs a file name" >&2; exit 2; }
      write_to="$2"
      shift 2
      ;;
    -h | --help)
      sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
      exit 0
      ;;
    -*)
      echo "unknown option: $1" >&2
      exit 2
      ;;
    *)
      mbkedit="$1"
      shift
      ;;
  esac
done
[ -n "$mbkedit" ] || mbkedit="$root/build/release/mbkedit"
# The program is started from an empty folder, so a relative path must be
# made absolute first.
case "$mbkedit" in /*) ;; *) mbkedit="$PWD/$mbkedit" ;; esac
if [ -n "$write_to" ]; then
  case "$write_to" in /*) ;; *) write_to="$PWD/$write_to" ;; esac
fi

"$root/scripts/install-deps.sh" xvfb xdotool x11-utils tiled dosbox

work=$(mktemp -d "${TMPDIR:-/tmp}/mbk-peers.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display is free when neither its lock file nor its socket exists; another
# run may take the same number between the test and Xvfb's start, so a
# display whose Xvfb dies at once is skipped too.
display=""
for n in $(seq 150 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      display=":$n"
      break
    fi
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
if [ -z "$display" ]; then
  echo "could not start Xvfb on any display from :150 to :199" >&2
  tail -5 "$work/xvfb.log" >&2 || true
  exit 1
fi

# The option exists only in some DOSBox builds; an unknown one would be taken
# for a program to run.
dosbox_noconsole=0
if grep -qa -- '-noconsole' "$(command -v dosbox)"; then dosbox_noconsole=1; fi

export PEERS_DISPLAY="$display" PEERS_XVFB_PID="$xvfb_pid" PEERS_WORK="$work"
export PEERS_MBKEDIT="$mbkedit" PEERS_WRITE="$write_to" PEERS_COMMAND="$command_line"
export PEERS_RUNS="${RUNS:-3}" PEERS_IDLE="${IDLE_SECONDS:-10}" PEERS_MOTION="${MOTION_SECONDS:-5}"
export PEERS_DOSBOX_NOCONSOLE="$dosbox_noconsole"
PEERS_TILED_VERSION=$(dpkg-query -W -f='${Version}' tiled)
PEERS_DOSBOX_VERSION=$(dpkg-query -W -f='${Version}' dosbox)
PEERS_MBKEDIT_COMMIT=$(git -C "$root" log -1 --format='%h %cs' 2>/dev/null || echo unknown)
export PEERS_TILED_VERSION PEERS_DOSBOX_VERSION PEERS_MBKEDIT_COMMIT

python3 - <<'PY'
import datetime
import os
import signal
import statistics
import subprocess
import time

env_in = os.environ
DISPLAY = env_in["PEERS_DISPLAY"]
XVFB_PID = int(env_in["PEERS_XVFB_PID"])
WORK = env_in["PEERS_WORK"]
RUNS = int(env_in["PEERS_RUNS"])
IDLE = float(env_in["PEERS_IDLE"])
MOTION = float(env_in["PEERS_MOTION"])
MOVES_PER_SECOND = 60
CLK_TCK = os.sysconf("SC_CLK_TCK")
POLL = 0.005  # seconds between looks for the window
MAP_TIMEOUT = 30.0
# Time left after mapping before the idle period starts, so that work done
# once just after the window appears (first paint, loading the start page)
# is not counted as idle.
SETTLE = 2.0

DOSBOX_CONF = """\
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
[cpu]
[mixer]
[autoexec]
"""

TILED_CONF = """\
[Install]
DisplayNews=false
CheckForUpdates=false
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def setup_tiled(home, work):
    # Without this Tiled asks its web site for news at every start; the
    # figures should not depend on the network.
    write(os.path.join(home, ".config", "mapeditor.org", "tiled.conf"), TILED_CONF)
    return ["tiled"]


def setup_dosbox(home, work):
    conf = os.path.join(home, "idle.conf")
    write(conf, DOSBOX_CONF)
    argv = ["dosbox", "-conf", conf]
    if env_in["PEERS_DOSBOX_NOCONSOLE"] == "1":
        argv.append("-noconsole")
    return argv


def setup_mbkedit(home, work):
    return [env_in["PEERS_MBKEDIT"]]


PROGRAMS = [
    dict(name="mbkedit", setup=setup_mbkedit, match="mbkedit", env={}),
    dict(name="Tiled", setup=setup_tiled, match="tiled", env={"QT_QPA_PLATFORM": "xcb"}),
    dict(name="DOSBox", setup=setup_dosbox, match="dosbox", env={}),
]


def stat_fields(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    # The command name may hold blanks and parentheses: split after the last.
    return text[text.rindex(")") + 2 :].split()


def tree(pid):
    """The process and all its live descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            ppid = int(stat_fields(entry)[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def cpu_ticks(pids):
    """utime + stime of every process (all its threads) and of its reaped children."""
    total = 0
    for p in pids:
        try:
            f = stat_fields(p)
        except OSError:
            continue
        total += sum(int(x) for x in f[11:15])  # utime stime cutime cstime
    return total


def run_ns(pids):
    """CPU time in ns of every live thread, from the scheduler's own count."""
    total = 0
    for p in pids:
        try:
            tasks = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in tasks:
            try:
                with open(f"/proc/{p}/task/{t}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return total


def memory_kb(pids):
    rss = pss = 0
    pss_read = True
    threads = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Threads:"):
                        threads += int(line.split()[1])
        except OSError:
            continue
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pss_read = False
    return rss, (pss if pss_read else None), threads


def visible_window(pid, match):
    """The id of the program's mapped window, or None."""
    # Not every program sets _NET_WM_PID, so a window whose name or class
    # matches counts too; only one program runs at a time on this display.
    r = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--any", "--pid", str(pid),
         "--class", "--classname", "--name", match],
        env={"PATH": env_in["PATH"], "DISPLAY": DISPLAY},
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ids = r.stdout.split() if r.returncode == 0 else []
    return ids[-1] if ids else None


def move_pointer(window, seconds):
    """Moves the pointer to and fro over the middle of the window, 60 moves
    a second, by one xdotool process (a process a move would load the X
    server more than the program)."""
    env = {"PATH": env_in["PATH"], "DISPLAY": DISPLAY}
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
    width, height = int(size.get("WIDTH", 640)), int(size.get("HEIGHT", 400))
    args = ["xdotool"]
    span = max(1, width // 2)
    for i in range(int(seconds * MOVES_PER_SECOND)):
        x = width // 4 + (i * 7) % span
        y = height // 3 + i % max(1, height // 3)
        args += ["mousemove", "--window", window, str(x), str(y), "sleep", f"{1 / MOVES_PER_SECOND:.4f}"]
    subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(proc):
    """SIGTERM, then SIGKILL after 5 s; says which one ended it."""
    if proc.poll() is not None:
        return "had exited"
    how = "SIGTERM"
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        how = "SIGKILL"
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    else:
        # Children left behind in its group go too.
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return how


def run_once(prog, index, measure_idle):
    base = os.path.join(WORK, f"{prog['name']}-{index}")
    home, work = os.path.join(base, "home"), os.path.join(base, "work")
    runtime = os.path.join(home, "run")
    os.makedirs(work)
    os.makedirs(runtime, mode=0o700)
    os.chmod(runtime, 0o700)
    argv = prog["setup"](home, work)
    env = {
        "PATH": env_in["PATH"],
        "HOME": home,
        "DISPLAY": DISPLAY,
        "LANG": "C.UTF-8",
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
        "SDL_AUDIODRIVER": "dummy",
    }
    env.update(prog["env"])
    result = {"argv": argv}
    log = open(os.path.join(base, "output.log"), "w")
    t0 = time.perf_counter()
    try:
        proc = subprocess.Popen(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
    except OSError as e:
        result["error"] = f"could not start ({e.strerror}; build it with `cmake --preset release && cmake --build --preset release`)"
        return result
    mapped = None
    next_look = t0
    while True:
        now = time.perf_counter()
        if now - t0 > MAP_TIMEOUT:
            break
        if proc.poll() is not None:
            break
        window = visible_window(proc.pid, prog["match"])
        if window is not None:
            mapped = time.perf_counter() - t0
            break
        next_look += POLL
        pause = next_look - time.perf_counter()
        if pause > 0:
            time.sleep(pause)
        else:
            next_look = time.perf_counter()
    if mapped is None:
        if proc.poll() is not None:
            result["error"] = f"did not map (exited after {time.perf_counter() - t0:.3f} s, status {proc.returncode})"
        else:
            result["error"] = f"did not map within {MAP_TIMEOUT:.0f} s"
        result["stopped"] = stop(proc)
        log.close()
        return result
    result["mapped"] = mapped
    if measure_idle:
        time.sleep(SETTLE)
        pids = tree(proc.pid)
        t_a, c_a, n_a, x_a = time.perf_counter(), cpu_ticks(pids), run_ns(pids), cpu_ticks([XVFB_PID])
        time.sleep(IDLE)
        pids_b = tree(proc.pid)
        t_b, c_b, n_b, x_b = time.perf_counter(), cpu_ticks(pids_b), run_ns(pids_b), cpu_ticks([XVFB_PID])
        if proc.poll() is not None:
            result["error"] = f"exited during the idle period (status {proc.returncode})"
        else:
            wall = t_b - t_a
            result["wall"] = wall
            result["ticks"] = c_b - c_a
            result["cpu"] = (c_b - c_a) / CLK_TCK
            result["sched_cpu"] = max(0, n_b - n_a) / 1e9
            result["xvfb_cpu"] = (x_b - x_a) / CLK_TCK
            result["rss_kb"], result["pss_kb"], result["threads"] = memory_kb(pids_b)
            result["processes"] = len(pids_b)
            # Then the user at work: the pointer moves over the window.
            n_a, t_a = run_ns(pids_b), time.perf_counter()
            move_pointer(window, MOTION)
            pids_c = tree(proc.pid)
            n_b, t_b = run_ns(pids_c), time.perf_counter()
            if proc.poll() is None:
                result["motion_cpu"] = max(0, n_b - n_a) / 1e9
                result["motion_wall"] = t_b - t_a
    result["stopped"] = stop(proc)
    log.close()
    return result


results = {p["name"]: [] for p in PROGRAMS}
# Round after round rather than program after program, so that a change in
# the machine's load during the run falls on all three alike.
for r in range(RUNS):
    for prog in PROGRAMS:
        results[prog["name"]].append(run_once(prog, r, measure_idle=(r == RUNS - 1)))
        time.sleep(0.5)


def summary(name):
    runs = results[name]
    maps = [x["mapped"] for x in runs if "mapped" in x]
    s = {"maps": maps, "runs": runs, "last": runs[-1]}
    s["map"] = statistics.median(maps) if len(maps) == len(runs) else None
    return s


S = {p["name"]: summary(p["name"]) for p in PROGRAMS}
MB = 1024.0


def fmt_ratio(value, base, floor=None):
    """value / base as 'N×'; when base is below what can be measured, a bound."""
    if value is None or base is None:
        return "—"
    if base == 0:
        if floor is None or value == 0:
            return "—"
        return f"≥ {value / floor:.0f}×"
    r = value / base
    return f"{r:.2f}×" if r < 10 else f"{r:.0f}×"


def cells(name):
    s = S[name]
    last = s["last"]
    m = S["mbkedit"]
    mlast = m["last"]
    if s["map"] is None:
        first_error = next((x["error"] for x in s["runs"] if "error" in x), "did not map")
        mapped = first_error
    else:
        mapped = f"{s['map']:.3f}"
    if "cpu" in last:
        cpu = f"{last['cpu']:.2f} s ({100 * last['cpu'] / last['wall']:.2f} %)"
        rss = f"{last['rss_kb'] / MB:.1f}"
        pss = f"{last['pss_kb'] / MB:.1f}" if last["pss_kb"] is not None else "not readable"
    else:
        cpu = rss = pss = "—"
    if "motion_cpu" in last:
        active = f"{last['motion_cpu']:.2f} s ({100 * last['motion_cpu'] / last['motion_wall']:.1f} %)"
    else:
        active = "—"
    if name == "mbkedit":
        ratio = "1 / 1 / 1 / 1" if "cpu" in last and s["map"] is not None else "—"
    else:
        r_map = fmt_ratio(s["map"], m["map"])
        # An idle program uses a few clock ticks at most in the period, too
        # coarse to divide by: the scheduler's count is taken where both have it.
        if last.get("sched_cpu") and mlast.get("sched_cpu"):
            r_cpu = fmt_ratio(last["sched_cpu"], mlast["sched_cpu"])
        else:
            r_cpu = fmt_ratio(last.get("cpu"), mlast.get("cpu"), floor=1.0 / CLK_TCK)
        r_rss = fmt_ratio(last.get("rss_kb"), mlast.get("rss_kb"))
        r_active = fmt_ratio(last.get("motion_cpu"), mlast.get("motion_cpu"))
        ratio = f"{r_map} / {r_cpu} / {r_rss} / {r_active}"
    return [name, mapped, cpu, active, rss, pss, ratio]


def version(name):
    if name == "mbkedit":
        return f"commit {env_in['PEERS_MBKEDIT_COMMIT']}"
    return env_in["PEERS_TILED_VERSION"] if name == "Tiled" else env_in["PEERS_DOSBOX_VERSION"]


cpu_model = "unknown"
try:
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu_model = line.split(":", 1)[1].strip()
                break
except OSError:
    pass
idle_label = f"{IDLE:g} s"
now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")

out = []
out.append("# mbkedit beside its peers")
out.append("")
out.append(f"Made by `{env_in['PEERS_COMMAND']}` on {now}, "
           f"on {os.cpu_count()} × {cpu_model}, Linux {os.uname().release}; "
           f"one Xvfb ({DISPLAY}, 1280×1024×24, no window manager) for all three.")
out.append("")
out.append(f"| program | window mapped (s) | CPU over {idle_label} idle (s, % of a core) "
           f"| CPU while the pointer moves for {MOTION:g} s (s, % of a core) "
           "| resident memory (MB) | PSS (MB) | ratio to mbkedit: window / idle CPU / memory / active CPU |")
out.append("|---|---:|---:|---:|---:|---:|---|")
for p in PROGRAMS:
    out.append("| " + " | ".join(cells(p["name"])) + " |")
out.append("")
out.append("| program | version | each start (s) | CPU, scheduler's count (s) "
           "| X server CPU meanwhile (s) | processes / threads | ended by |")
out.append("|---|---|---|---:|---:|---|---|")
for p in PROGRAMS:
    name = p["name"]
    s = S[name]
    last = s["last"]
    starts = ", ".join(f"{x['mapped']:.3f}" if "mapped" in x else "—" for x in s["runs"])
    sched = f"{last['sched_cpu']:.3f}" if "sched_cpu" in last else "—"
    xcpu = f"{last['xvfb_cpu']:.2f}" if "xvfb_cpu" in last else "—"
    procs = f"{last['processes']} / {last['threads']}" if "threads" in last else "—"
    ended = ", ".join(x.get("stopped", "—") for x in s["runs"])
    out.append(f"| {name} | {version(name)} | {starts} | {sched} | {xcpu} | {procs} | {ended} |")
out.append("")
out.append("How the figures are taken:")
out.append("")
out.append(f"- Window mapped: from just before the program is started until "
           f"`xdotool search --onlyvisible` finds its window (by _NET_WM_PID, or by name or "
           f"class), looked for every {POLL * 1000:.0f} ms; the median of {RUNS} starts, "
           f"taken round after round. Each start has its own empty folder and its own empty "
           f"HOME, so every start is a first start.")
out.append(f"- CPU: utime + stime (and those of reaped children) of the process and its "
           f"descendants, from /proc/PID/stat in clock ticks of 1/{CLK_TCK} s, read "
           f"{SETTLE:g} s after the window was mapped and again {idle_label} later; the "
           f"percentage is of the wall time between the two readings. The scheduler's count "
           f"sums /proc/PID/task/*/schedstat, finer than a tick. The X server's CPU is its "
           f"own over the same period: a program that redraws for nothing loads it too.")
out.append(f"- CPU while the pointer moves: right after the idle period, the pointer moves to and "
           f"fro over the middle of the window, {MOVES_PER_SECOND} moves a second for {MOTION:g} s, "
           f"all by one xdotool process; the scheduler's count over that time, the percentage of "
           f"its wall time.")
out.append("- Memory: VmRSS and the PSS from /proc/PID/smaps_rollup, summed over the "
           "process and its descendants at the end of the idle period; MB = 2^20 bytes.")
out.append("- A ratio is the peer's figure divided by mbkedit's: the window time's median, "
           "the VmRSS, and for both CPU figures the scheduler's count (a few clock ticks are too coarse "
           "to divide by). Without a scheduler's count the ticks are divided; where mbkedit used "
           "less than one tick, the ratio is then a lower bound taken against one tick.")
out.append("- Tiled: QT_QPA_PLATFORM=xcb, its news and update checks turned off in its "
           "configuration so that nothing depends on the network. DOSBox: a configuration "
           "with an empty [autoexec] and no mounts, waiting at its Z:\\> prompt; "
           "SDL_AUDIODRIVER=dummy for all.")
text = "\n".join(out) + "\n"
print(text, end="")
if env_in["PEERS_WRITE"]:
    os.makedirs(os.path.dirname(env_in["PEERS_WRITE"]) or ".", exist_ok=True)
    with open(env_in["PEERS_WRITE"], "w") as f:
        f.write(text)
PY
