#!/usr/bin/env python3
"""Launch timings, memory and idle CPU of the game in a window under Xvfb.

For each launch: launch -> first window mapped, launch -> table settled, resident memory and
threads 8 s after the window maps, CPU over 10 s of a settled table with the clock stopped, then
(after a tap on the stock starts the clock) with it running, then a drag of the waste card. The
first launch uses a fresh data folder; the later ones reuse it (a second launch restores the
game in progress), and their medians are reported. See bench/README.md.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime + stime


def status(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            out[key] = value.strip()
    return int(out["VmRSS"].split()[0]) / 1024.0, int(out["Threads"])


def visible_window(pid, env):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                       env=env, capture_output=True, text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def window_origin(win, env):
    r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", win], env=env,
                       capture_output=True, text=True)
    geo = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
    return int(geo.get("X", 0)), int(geo.get("Y", 0)), int(geo.get("WIDTH", 0)), \
        int(geo.get("HEIGHT", 0))


def xdo(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=False)


def quiet_cpu(pid, window=0.5, threshold=0.02, limit=20.0):
    """Seconds until the process first uses under `threshold` of a core over `window` s."""
    start = time.monotonic()
    last = cpu_seconds(pid)
    while time.monotonic() - start < limit:
        time.sleep(window)
        now = cpu_seconds(pid)
        if (now - last) / window < threshold:
            return time.monotonic() - start - window
        last = now
    return None


def measure(cmd, env, ours):
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    marks, lines = {}, []

    def read():
        for line in proc.stderr:
            lines.append(line)
            m = re.match(r"frame stats: (.+) at ([0-9.]+) ms", line)
            if m:
                marks[m.group(1)] = time.monotonic() - t0

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    result = {}
    win = None
    while time.monotonic() - t0 < 10 and proc.poll() is None:
        win = visible_window(proc.pid, env)
        if win:
            break
        time.sleep(0.005)
    if not win:
        proc.kill()
        raise RuntimeError("no window appeared: " + "".join(lines[-5:]))
    mapped = time.monotonic()
    result["window_s"] = mapped - t0
    if ours:
        while "settled" not in marks and time.monotonic() - t0 < 20:
            time.sleep(0.01)
        result["settled_s"] = marks.get("settled")
    else:
        q = quiet_cpu(proc.pid)
        result["settled_s"] = None if q is None else mapped - t0 + q
    time.sleep(max(0.0, mapped + 8.0 - time.monotonic()))
    result["rss_mib"], result["threads"] = status(proc.pid)
    a = cpu_seconds(proc.pid)
    time.sleep(10.0)
    result["idle_cpu_pct"] = (cpu_seconds(proc.pid) - a) * 10.0  # % of one core over 10 s
    if ours:
        x, y, w, h = window_origin(win, env)
        sx, sy = x + int(w * 0.93), y + int(h * 0.15)  # the stock, top right in portrait
        xdo(env, "mousemove", str(sx), str(sy), "click", "1")
        time.sleep(1.0)
        a = cpu_seconds(proc.pid)
        time.sleep(10.0)
        result["clock_cpu_pct"] = (cpu_seconds(proc.pid) - a) * 10.0
        # A drag of the waste card (left of the stock) over the table and back home.
        wx = sx - int(w * 0.16)
        xdo(env, "mousemove", str(wx), str(sy), "mousedown", "1")
        for i in range(1, 41):
            xdo(env, "mousemove", str(wx - 5 * i), str(sy + 12 * i))
            time.sleep(0.016)
        xdo(env, "mouseup", "1")
        time.sleep(1.5)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
    reader.join(timeout=2)
    result["stats"] = [line.rstrip() for line in lines if line.startswith("frame stats:")]
    return result


def fmt(v, unit=""):
    return "-" if v is None else f"{v:.2f}{unit}" if isinstance(v, float) else f"{v}{unit}"


def median(runs, key):
    values = [r[key] for r in runs if r.get(key) is not None]
    return statistics.median(values) if values else None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_game = os.path.join(here, "..", "build", "release", "src", "app", "solitaire")
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", default=default_game, help="the solitaire binary")
    ap.add_argument("--launches", type=int, default=6,
                    help="launches (the first on a fresh data folder; default 6)")
    ap.add_argument("--size", default="540x960", help="window size (the game's default)")
    ap.add_argument("--game-arg", action="append", default=[], metavar="ARG",
                    help="one more argument for the game (repeatable), e.g. --game-arg=--no-ads")
    ap.add_argument("--peers", action="store_true",
                    help="also measure kpat and sol (aisleriot) if they are installed")
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install -y xvfb xdotool")

    display = f":{90 + os.getpid() % 100}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=display, SDL_RENDER_DRIVER="software",
               SDL_AUDIODRIVER="dummy")
    data = tempfile.mkdtemp(prefix="kx-launch-bench-")
    try:
        games = [("ours", [args.game, "--data-dir", data, "--frame-stats", *args.game_arg], True)]
        if args.peers:
            for name, binary in (("kpat", "kpat"), ("aisleriot", "sol")):
                if shutil.which(binary):
                    games.append((name, [binary], False))
                else:
                    print(f"{name}: not installed, not measured")
        for name, cmd, ours in games:
            runs = []
            for i in range(args.launches):
                r = measure(cmd, env, ours)
                runs.append(r)
                print(f"{name} launch {i + 1}: window {fmt(r['window_s'], ' s')}, settled "
                      f"{fmt(r['settled_s'], ' s')}, {fmt(r['rss_mib'], ' MiB')}, "
                      f"{r['threads']} threads, idle CPU {fmt(r['idle_cpu_pct'], ' %')}"
                      + (f", clock running {fmt(r['clock_cpu_pct'], ' %')}" if ours else ""))
            later = runs[1:] or runs
            print(f"\n{name}, median of launches 2..{len(runs)}:")
            print(f"  launch -> first window  {fmt(median(later, 'window_s'), ' s')}")
            print(f"  launch -> settled       {fmt(median(later, 'settled_s'), ' s')}")
            print(f"  resident 8 s after map  {fmt(median(later, 'rss_mib'), ' MiB')}")
            print(f"  threads                 {fmt(median(later, 'threads'))}")
            print(f"  CPU, 10 s settled       {fmt(median(later, 'idle_cpu_pct'), ' % of a core')}")
            if ours:
                print(f"  CPU, 10 s clock running {fmt(median(later, 'clock_cpu_pct'), ' % of a core')}")
                # The first launch deals a fresh game; the later ones restore the game in
                # progress.
                shown = [("first", runs[0])] + ([("last", runs[-1])] if len(runs) > 1 else [])
                for which, run in shown:
                    print(f"  frame stats of the {which} launch:")
                    for line in run["stats"]:
                        print("    " + line)
    finally:
        xvfb.terminate()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
