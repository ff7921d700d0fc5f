#!/usr/bin/env python3
"""The kit on its own, with the stand-in programs: an installation folder
against the emulator, a windowed program started under Wine and found by its
title, input through the X display (a click, then Alt+F4, which the program
itself turns into its close), its end awaited, a screenshot, and nothing of
the run left behind.

    kit_test.py --window-stand-in EXE --advertise-stand-in EXE --artefacts DIR
"""
import argparse

import kavrel_e2e as e2e


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window-stand-in", required=True)
    parser.add_argument("--advertise-stand-in", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    with e2e.Run("kit", args.artefacts) as run:
        emulator = run.start_emulator()
        _, config_tool = e2e.native_tools()
        install = e2e.Installation(run.artefacts / "install", emulator, config_tool, {
            "kavrel.exe": args.window_stand_in, "Advertise.exe": args.advertise_stand_in})
        for name in ("skin/Default/MainUI.xml", "languages/language.xml", "config.ini", "update.ini"):
            e2e.check(install.path(name).is_file(), f"the installation lacks {name}")

        # A program without a window records its start and ends by itself.
        advertise = run.start(install.path("Advertise.exe"))
        e2e.check(run.wait_exit(advertise) == 0, "the Advertise stand-in failed")
        e2e.check(len(install.starts_of("Advertise.exe")) == 1,
                  f"Advertise starts recorded: {install.starts_of('Advertise.exe')}")

        client = run.start(install.path("kavrel.exe"), "--from-kit")
        window = run.wait_window(name="^Kavrel stand-in$")
        starts = install.starts_of("kavrel.exe")
        e2e.check(len(starts) == 1 and "--from-kit" in starts[0], f"stand-in starts: {starts}")
        width, height = window.size()
        # X shows the client area of the 400 x 300 window: less its frame and caption.
        e2e.check(360 <= width <= 400 and 240 <= height <= 300,
                  f"stand-in window is {width}x{height}, not the client area of 400x300")
        window.click(width // 2, height // 2)
        picture = window.screenshot("stand-in-window")
        e2e.check(e2e.colour_count(picture, (0, 0, width, height)) > 1,
                  "the stand-in window's screenshot is blank: its text is not drawn")
        run.keys("alt+F4")
        e2e.check(run.wait_exit(client) == 0, "the stand-in did not end cleanly on Alt+F4")
        e2e.check(not run.find_windows(name="^Kavrel stand-in$"), "the window outlived its program")

        # A program left running is ended with the run.
        run.start(install.path("kavrel.exe"), "--left-running")
        run.wait_window(name="^Kavrel stand-in$")
    e2e.check(not run.marked_processes(), "processes of the run outlived it")
    e2e.check(emulator.process.poll() is not None, "the emulator outlived the run")
    print("kit_test: passed")


if __name__ == "__main__":
    e2e.run_test(main, "kit_test")
