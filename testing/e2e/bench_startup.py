#!/usr/bin/env python3
"""Start-up benchmark: the time from starting a program under Wine to its
main window being shown, for the client (against the emulator on loopback)
and, started the same way from the same folder, a trivial windowed program.
Wine's own start is in both; the difference is the client's own share, the
ratio what to compare between runs and machines.

    bench_startup.py --client EXE --window-stand-in EXE --artefacts DIR [--runs N]
"""
import argparse
import statistics
import time
from pathlib import Path

import kavrel_e2e as e2e
from main_window import MAIN_WINDOW_TITLE, caption_buttons

STAND_IN_TITLE = "^Kavrel stand-in$"
WINDOW_TIMEOUT_S = 60
SETTLE_S = 2


def time_to_window(run, program, title, close):
    """Seconds from the start of `program` to its window being shown; the
    program is then closed through `close(window)` and awaited."""
    started = time.monotonic()
    process = run.start(program)
    window = e2e.wait_until(lambda: run.find_windows(name=title), WINDOW_TIMEOUT_S, interval=0.01,
                            what=f"the window of {program.name}")[0]
    seconds = time.monotonic() - started
    # Not measured: the program settles (a click while the window is still
    # being built can be lost), then it is closed as a viewer closes it.
    time.sleep(SETTLE_S)
    close(window)
    try:
        run.wait_exit(process, timeout=20)
    except e2e.KitError:
        process.kill()
        process.wait()
        raise
    return seconds


def close_stand_in(run):
    def close(window):
        width, height = window.size()
        window.click(width // 2, height // 2)
        run.keys("alt+F4")
    return close


def close_client(run, install):
    skin = install.path("skin/Default/MainUI.xml")
    return lambda window: window.click(*caption_buttons(skin, window.size()[0])["closebtn"])


def summary(name, times):
    median = statistics.median(times)
    spread = max(times) - min(times)
    print(f"{name:<12} median {median * 1000:7.0f} ms   spread {spread * 1000:6.0f} ms "
          f"(min {min(times) * 1000:.0f}, max {max(times) * 1000:.0f}, {len(times)} starts)")
    return median


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--window-stand-in", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--player", help="the player control DLL, installed with its manifest beside it when given")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    if args.runs < 5:
        parser.error("--runs needs at least 5 starts for a median and a spread")

    with e2e.Run("bench-startup", args.artefacts) as run:
        emulator = run.start_emulator()
        _, config_tool = e2e.native_tools()
        programs = {"kavrel.exe": args.client, "stand-in-window.exe": args.window_stand_in}
        if args.player:
            player = Path(args.player)
            programs.update({player.name: str(player), player.with_suffix(".manifest").name:
                             str(player.with_suffix(".manifest"))})
        install = e2e.Installation(run.artefacts / "install", emulator, config_tool, programs)
        if not args.player:
            print("bench_startup: no player control: the client waits 5 s for it at every start")
        candidates = [
            ("stand-in", install.path("stand-in-window.exe"), STAND_IN_TITLE, close_stand_in(run)),
            ("kavrel", install.path("kavrel.exe"), MAIN_WINDOW_TITLE, close_client(run, install)),
        ]
        times = {name: [] for name, *_ in candidates}
        # One start of each first, not counted: the first start of a program
        # in a prefix fills Wine's caches.
        for name, program, title, close in candidates:
            time_to_window(run, program, title, close)
        # Alternate the two, so a slow moment of the machine falls on both.
        for _ in range(args.runs):
            for name, program, title, close in candidates:
                times[name].append(time_to_window(run, program, title, close))
    stand_in = summary("stand-in", times["stand-in"])
    client = summary("kavrel", times["kavrel"])
    print(f"ratio kavrel / stand-in: {client / stand_in:.2f}; "
          f"the client's own share: {(client - stand_in) * 1000:.0f} ms (goal: under 1000 ms)")


if __name__ == "__main__":
    e2e.run_test(main, "bench_startup")
