#!/usr/bin/env python3
"""renewick.exe as a viewer runs it: started by the client from the
installation folder with "kavrel.exe" as its command line, against the
emulator's update server, driven through the X display.

  update  a second start while the window is open ends by itself; Update
          pressed with the mouse; the plan's files in place, their
          backups gone, update.ini at the new version, the final message box
          answered, the client (a stand-in that records its starts) started.
  cancel  a throttled server; Cancel pressed with the mouse mid-download:
          the installation untouched, the partial file left in the update
          folder, the client started.

Screenshots of the window while downloading and at the end stay in the
artefacts folder.

    updater_test.py --updater EXE --window-stand-in EXE --artefacts DIR
"""
import argparse
import json
import sys
import time
from pathlib import Path

import kavrel_e2e as e2e

# The dialog's client area in dialog units, and the centres of its buttons.
DIALOG_UNITS = (313, 202)
UPDATE_BUTTON = (193 + 25, 182 + 7)
CANCEL_BUTTON = (248 + 25, 182 + 7)
CAPTION = "^Kavrel Update$"  # UPDATE_DLG_CAPTION (and UPDATE_INFO) of the installed language file

OLD_VERSION = "1.5.0.5"
NEW_VERSION = "1.5.0.6"
BIG_FILE = 300_000


def scenario(artefacts, client_program, throttle):
    """The demo scenario with an update of four files, the first one big."""
    data = json.loads(e2e.DEMO_SCENARIO.read_text(encoding="utf-8"))
    data["update"] = {
        "version": NEW_VERSION,
        "throttleBytesPerSec": throttle,
        "files": [
            {"name": "channels.dat", "localPath": "data",
             "content": "".join(f"{i:07d}\n" for i in range(BIG_FILE // 8))},
            {"name": "kavrel.exe", "source": str(client_program)},
            {"name": "readme.txt", "content": f"Kavrel {NEW_VERSION}\n"},
            {"name": "news.xml", "localPath": "skin\\Default", "content": "<News/>\n"},
        ],
    }
    # Ads and packages of the demo are not needed here.
    data.pop("ads", None)
    path = artefacts / "update-scenario.json"
    path.write_text(json.dumps(data), encoding="utf-8")
    return path, data["update"]["files"]


def click_on_top(run, window, point):
    """Raises the window over any other on the display (the Windows tests of
    other programs show windows there too), then clicks at `point`."""
    run.xdotool("windowraise", window.id)
    window.click(*point)


def button(window, units):
    """A point of the dialog in dialog units, in the window's pixels."""
    width, height = window.size()
    return round(units[0] * width / DIALOG_UNITS[0]), round(units[1] * height / DIALOG_UNITS[1])


def installed_version(install):
    for line in install.path("update.ini").read_text(encoding="ascii", errors="replace").splitlines():
        if line.startswith("softwareversion="):
            return line.split("=", 1)[1].strip()
    return None


def press_update(run, emulator, window):
    """Clicks Update once the version check has listed the servers; answers
    when the description was asked for."""
    emulator.wait_request("/update/servers.xml", 30)
    for _ in range(10):
        click_on_top(run, window, button(window, UPDATE_BUTTON))
        try:
            return emulator.wait_request("/update/update.xml", 2)
        except e2e.KitError:
            continue  # the button was not enabled yet
    raise e2e.KitError("Update never asked for the description")


def start_updater(run, args, throttle, name):
    emulator_scenario, files = scenario(run.artefacts, args.window_stand_in, throttle)
    emulator = run.start_emulator(emulator_scenario)
    _, config_tool = e2e.native_tools()
    install = e2e.Installation(run.artefacts / "install", emulator, config_tool, {
        "renewick.exe": args.updater, "kavrel.exe": args.window_stand_in}, client_version=OLD_VERSION)
    (install.path("readme.txt")).write_text(f"Kavrel {OLD_VERSION}\n", encoding="ascii")
    updater = run.start(install.path("renewick.exe"), "kavrel.exe", cwd=install.folder, log_name=name)
    window = run.wait_window(name=CAPTION)
    return emulator, install, updater, window, files


def update_flow(run, args):
    emulator, install, updater, window, files = start_updater(run, args, 150_000, "renewick-update")
    original_client = install.path("kavrel.exe").read_bytes()
    run.xdotool("windowraise", window.id)
    window.screenshot("update-ready")
    # A second start while the window is open brings that window forward and ends.
    second = run.start(install.path("renewick.exe"), "kavrel.exe", cwd=install.folder,
                       log_name="renewick-second")
    e2e.check(run.wait_exit(second, 20) == 0, "a second renewick.exe did not end by itself")
    e2e.check([w.id for w in run.find_windows(name=CAPTION)] == [window.id],
              "a second start showed a window of its own")
    e2e.check(install.starts_of("kavrel.exe") == [], "a second start started the client")
    press_update(run, emulator, window)
    emulator.wait_request("/update/files/0/channels.dat", 10)
    time.sleep(1.0)
    run.xdotool("windowraise", window.id)
    picture = window.screenshot("update-downloading")
    width, height = window.size()
    e2e.check(e2e.colour_count(picture, (0, 0, width, height)) > 20, "the window is not drawn")

    # The final message box carries the same caption as the window.
    boxes = e2e.wait_until(lambda: [w for w in run.find_windows(name=CAPTION) if w.id != window.id], 60,
                           what="the final message box")
    time.sleep(0.5)
    for shown in (window, boxes[0]):
        run.xdotool("windowraise", shown.id)
    run.screenshot("update-final-message")
    e2e.check(install.starts_of("kavrel.exe") == [], "the client started before the box was answered")
    # Its one button, OK, sits centred at the bottom of the box.
    box = boxes[0]
    width, height = box.size()
    click_on_top(run, box, (width // 2, height - 22))
    e2e.check(run.wait_exit(updater, 20) == 0, "renewick.exe did not end after the final message")

    for entry in files:
        local = entry.get("localPath", "").replace("\\", "/")
        path = install.path(f"{local}/{entry['name']}" if local else entry["name"])
        expected = (open(entry["source"], "rb").read() if "source" in entry
                    else entry["content"].encode("utf-8"))
        e2e.check(path.is_file() and path.read_bytes() == expected, f"{path} is not the new file")
    e2e.check(install.path("kavrel.exe").read_bytes() == original_client, "kavrel.exe changed its bytes")
    leftovers = [str(p) for p in install.folder.rglob("*_bak")] + \
        [str(p) for p in install.folder.rglob("*_new")]
    e2e.check(not leftovers, f"backups left behind: {leftovers}")
    e2e.check(installed_version(install) == NEW_VERSION, f"update.ini holds {installed_version(install)}")
    starts = e2e.wait_until(lambda: install.starts_of("kavrel.exe"), 20, what="the client's start")
    e2e.check(len(starts) == 1, f"client starts: {starts}")
    client = run.wait_window(name="^Kavrel stand-in$")
    client.screenshot("update-client-started")


def cancel_flow(run, args):
    emulator, install, updater, window, _ = start_updater(run, args, 20_000, "renewick-cancel")
    before = {p.relative_to(install.folder): p.read_bytes()
              for p in install.folder.rglob("*") if p.is_file()}
    press_update(run, emulator, window)
    emulator.wait_request("/update/files/0/channels.dat", 10)
    time.sleep(3.0)
    run.xdotool("windowraise", window.id)
    window.screenshot("cancel-downloading")
    click_on_top(run, window, button(window, CANCEL_BUTTON))
    e2e.check(run.wait_exit(updater, 15) == 0, "renewick.exe did not end on Cancel")
    window_gone = not run.find_windows(name=CAPTION)
    e2e.check(window_gone, "the updater's window outlived Cancel")

    partial = install.path("update/data/channels.dat")
    e2e.check(partial.is_file(), "no partial download in the update folder")
    size = partial.stat().st_size
    e2e.check(0 < size < BIG_FILE, f"the partial file has {size} bytes")
    after = {p.relative_to(install.folder): p.read_bytes()
             for p in install.folder.rglob("*") if p.is_file()
             and p.parts[len(install.folder.parts)] != "update" and not p.name.endswith(".starts")}
    changed = [str(p) for p in before if before[p] != after.get(p)]
    added = [str(p) for p in after if p not in before]
    e2e.check(not changed and not added, f"the installation changed: {changed} {added}")
    e2e.check(installed_version(install) == OLD_VERSION, f"update.ini holds {installed_version(install)}")
    e2e.check(not any(e.get("path") == "/update/files/1/kavrel.exe" for e in emulator.requests()),
              "a further file was asked for after Cancel")
    starts = e2e.wait_until(lambda: install.starts_of("kavrel.exe"), 20, what="the client's start")
    e2e.check(len(starts) == 1, f"client starts: {starts}")
    client = run.wait_window(name="^Kavrel stand-in$")
    client.screenshot("cancel-client-started")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--updater", required=True)
    parser.add_argument("--window-stand-in", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--flow", choices=("update", "cancel", "both"), default="both")
    args = parser.parse_args()
    args.updater = str(Path(args.updater).resolve())
    args.window_stand_in = str(Path(args.window_stand_in).resolve())
    flows = {"update": update_flow, "cancel": cancel_flow}
    for name in (("update", "cancel") if args.flow == "both" else (args.flow,)):
        with e2e.Run(f"updater-{name}", f"{args.artefacts}/{name}") as run:
            try:
                flows[name](run, args)
            except BaseException:
                try:
                    run.screenshot("failure")
                except e2e.KitError:
                    pass
                raise
        print(f"updater_test: {name} passed")


if __name__ == "__main__":
    try:
        main()
    except e2e.KitError as failure:
        print(f"updater_test: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
