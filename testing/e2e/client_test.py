#!/usr/bin/env python3
"""The client as a viewer meets it: kavrel.exe from a fresh installation
folder under Wine, against the emulator's demo scenario, with input through
the X display at the positions the main window's layout fixes.

    client_test.py --flow window  --client EXE --advertise-stand-in EXE --window-stand-in EXE --artefacts DIR
    client_test.py --flow sign-in --client EXE --advertise-stand-in EXE [--player DLL] --artefacts DIR
    client_test.py --flow device-auth --client EXE --advertise-stand-in EXE --artefacts DIR
    client_test.py --flow silent-servers --client EXE --advertise-stand-in EXE --artefacts DIR

window:  the main window appears within the start-up budget with the
         scenario's groups and channels; a second start raises the first and
         ends; compact, normal, maximise and restore give the layout's sizes;
         closing sends the exit record and starts Advertise.exe.
sign-in: a double click on a channel while signed out opens the login
         window; the store account typed in signs in, the account area
         changes, the fee check for that channel reaches the service; with
         the player control, the video area moves; closing logs out.
device-auth: an account that needs device authorisation signs in
         through the agreement window.
silent-servers: the statistics server (/getTime and the post) and the
         advertisement catalogue accept and never answer; the main window
         still shows, closing ends the process within CLOSE_BUDGET_S, starts
         Advertise.exe and leaves the unconfirmed exit record in bi.dat.
"""
import argparse
import json
import time
import urllib.request
from pathlib import Path
import kavrel_e2e as e2e
from main_window import (CAPTION_HEIGHT, COMPACT_SIZE, FULL_PANEL_WIDTH, ITEM_HEIGHT,
                         MAIN_WINDOW_TITLE, NORMAL_SIZE, SCREEN_SIZE, caption_buttons, layout)

# Wall time from the start under Wine to the shown main window, handshake and
# catalogue included. Generous: it catches a hang, the benchmark measures.
START_UP_BUDGET_S = 15
CLIENT_CLASS = "kavrel.exe"
STAND_IN_TITLE = "^Kavrel stand-in$"
FIRST_CHANNEL_CLIP = "news1.mp4"  # the demo scenario's stream of channel 101
GROUP_ROW_HEIGHT = 24  # the skin's item height of "channeltype"

class Client:
    """kavrel.exe started in a run, with its main window."""

    def __init__(self, run, install):
        self.run = run
        self.install = install
        self.skin = install.path("skin/Default/MainUI.xml")
        started = time.monotonic()
        self.process = run.start(install.path("kavrel.exe"))
        self.window = run.wait_window(name=MAIN_WINDOW_TITLE, timeout=START_UP_BUDGET_S)
        self.start_seconds = time.monotonic() - started
        print(f"client_test: main window shown {self.start_seconds:.2f} s after the start")

    def press(self, button):
        """Clicks a caption button where it is now: the buttons keep their
        distance from the window's right edge."""
        width, _ = self.window.size()
        self.window.click(*caption_buttons(self.skin, width)[button])

    def wait_size(self, wanted, what):
        try:
            e2e.wait_until(lambda: self.window.size() == wanted, 5, what=what)
        except e2e.KitError:
            raise e2e.KitError(f"{what}: the window is {self.window.size()}, not {wanted}")

    def layout(self, panel_width=FULL_PANEL_WIDTH):
        return layout(*self.window.size(), panel_width)

    def close(self):
        self.press("closebtn")
        try:
            self.run.wait_exit(self.process, timeout=20)
        except e2e.KitError:
            self.run.screenshot("close-did-not-end")
            raise


def check_start(run, emulator, client):
    e2e.check(client.window.size() == NORMAL_SIZE,
              f"the main window starts at {client.window.size()}, not {NORMAL_SIZE}")
    for path in ("/pcAuth.action", "/pcTv.action"):
        answered = [r for r in emulator.requests(path) if r.get("status") == 200]
        e2e.check(answered, f"no answered {path} in the request log before the window showed")
    time.sleep(1)  # the lists fill in the window's creation; give the paint a moment
    picture = client.window.screenshot("main-window-start")
    # A blank list is one or two colours; names drawn in it are many.
    colours = e2e.colour_count(picture, client.layout()["channellist"])
    e2e.check(colours > 8, f"the channel list looks empty ({colours} colours) in {picture}")
    return picture


def check_groups(run, client, start_picture):
    """The group selector drops down the scenario's groups; choosing the
    first group lists its channels instead of all of them."""
    parts = client.layout()
    left, top, right, bottom = parts["channeltype"]
    known = {w.id for w in run.find_windows(window_class=CLIENT_CLASS)}
    client.window.click((left + right) // 2, (top + bottom) // 2)
    drop = e2e.wait_until(lambda: [w for w in run.find_windows(window_class=CLIENT_CLASS)
                                   if w.id not in known], 5, what="the group drop-down")[0]
    picture = drop.screenshot("groups-dropped-down")
    width, height = drop.size()
    rows = height // GROUP_ROW_HEIGHT
    e2e.check(rows >= 7, f"the drop-down has room for {rows} rows, not all channels and 6 groups")
    # Row 0 is the skin's all-channels item, row 1 the scenario's first group.
    drop.click(width // 2, GROUP_ROW_HEIGHT + GROUP_ROW_HEIGHT // 2)
    e2e.wait_until(lambda: not [w for w in run.find_windows(window_class=CLIENT_CLASS)
                                if w.id == drop.id], 5, what="the drop-down to close")
    time.sleep(0.5)
    chosen = client.window.screenshot("group-chosen")
    changed = e2e.differing_pixels(start_picture, chosen, parts["channellist"])
    e2e.check(changed > 200, f"choosing the first group left the channel list as it was ({changed} pixels)")
    e2e.check(e2e.colour_count(chosen, parts["channeltype"]) > 8, "the selector shows no group name")
    return picture


def check_second_start(run, client, window_order):
    # Cover the client with another program's window, then start the client
    # again: the running one must come to the top, the new one must end.
    stand_in = run.start(client.install.path("stand-in-window.exe"))
    cover = run.wait_window(name=STAND_IN_TITLE)
    left, top, _, _ = client.window.geometry()
    run.xdotool("windowmove", "--sync", cover.id, str(left + 100), str(top + 100))
    # A click activates it, which puts it on top of the Windows z-order too.
    width, height = cover.size()
    cover.click(width // 2, height // 2)

    def above(upper, lower):
        order = run.window_order(window_order)
        print(f"client_test: windows, topmost first: {order}")
        return order.index(upper) < order.index(lower)

    e2e.check(above("Kavrel stand-in", "Kavrel"), "the stand-in window did not open above the client")
    run.screenshot("second-start-1-covered")
    second = run.start(client.install.path("kavrel.exe"), log_name="kavrel-second")
    status = run.wait_exit(second, timeout=20)
    try:
        e2e.wait_until(lambda: above("Kavrel", "Kavrel stand-in"), 5,
                       what="the first client to come above the stand-in window")
    finally:
        run.screenshot("second-start-2-raised")
    windows = run.find_windows(name=MAIN_WINDOW_TITLE)
    e2e.check(len(windows) == 1, f"{len(windows)} main windows after a second start (status {status})")
    stand_in.terminate()

    # Minimised, the client is restored by a second start. (Wine places a
    # minimised unmanaged window as a small title at the screen's bottom.)
    restored = client.window.geometry()
    client.press("minbtn")
    e2e.wait_until(lambda: client.window.geometry() != restored, 5, what="the client to minimise")
    run.screenshot("second-start-3-minimised")
    third = run.start(client.install.path("kavrel.exe"), log_name="kavrel-third")
    run.wait_exit(third, timeout=20)
    try:
        e2e.wait_until(lambda: client.window.geometry() == restored, 5,
                       what="a second start to restore the minimised client")
    finally:
        time.sleep(1)  # the restored window repaints
        run.screenshot("second-start-4-restored")


def check_size_modes(run, client):
    # The caption strip's buttons sit at the window's right edge in every
    # mode; a compact window goes back to normal through its caption button
    # or the splitter strip's "showbtn".
    steps = [
        ("cutbtn", COMPACT_SIZE, "compact mode"),
        ("normalbtn", NORMAL_SIZE, "normal mode"),
        ("maxbtn", SCREEN_SIZE, "maximised"),
        ("resbtn", NORMAL_SIZE, "restored"),
        # Compact while maximised keeps the maximised size; restoring then
        # gives the saved width less the panel.
        ("maxbtn", SCREEN_SIZE, "maximised again"),
        ("cutbtn", SCREEN_SIZE, "compact mode while maximised"),
        ("resbtn", COMPACT_SIZE, "restored in compact mode"),
        ("showbtn", NORMAL_SIZE, "normal mode again"),
    ]
    for number, (button, size, what) in enumerate(steps, 1):
        if button == "showbtn":
            left, top, right, bottom = client.layout(panel_width=0)["showbtn"]
            client.window.click((left + right) // 2, (top + bottom) // 2)
        else:
            client.press(button)
        client.wait_size(size, what)
        client.window.screenshot(f"size-{number}-{what.replace(' ', '-')}")


def check_close(run, emulator, client, signed_in):
    client.close()
    exit_records = e2e.wait_until(
        lambda: [r for entry in emulator.requests("/collected") for r in entry.get("records", [])
                 if '"00007"' in r], 10, what="the exit record at the statistics server")
    print(f"client_test: exit record {exit_records[0]}")
    logouts = emulator.requests("/pcUserLogout.action")
    if signed_in:
        e2e.check(len(logouts) == 1, f"{len(logouts)} logout requests after closing signed in")
    else:
        e2e.check(not logouts, "a logout request although nobody was signed in")
    starts = e2e.wait_until(lambda: client.install.starts_of("Advertise.exe"), 10,
                            what="the start of Advertise.exe")
    e2e.check(len(starts) == 1, f"Advertise.exe started {len(starts)} times")


def window_flow(run, emulator, install, window_order):
    client = Client(run, install)
    picture = check_start(run, emulator, client)
    check_groups(run, client, picture)
    check_second_start(run, client, window_order)
    check_size_modes(run, client)
    check_close(run, emulator, client, signed_in=False)


def sign_in_flow(run, emulator, install, with_player):
    client = Client(run, install)
    time.sleep(1)
    before = client.window.screenshot("sign-in-1-signed-out")
    parts = client.layout()
    left, top, right, _ = parts["channellist"]
    first_channel = ((left + right) // 2, top + ITEM_HEIGHT // 2)
    known = {w.id for w in run.find_windows(window_class=CLIENT_CLASS)}
    client.window.double_click(*first_channel)
    login = e2e.wait_until(
        lambda: [w for w in run.find_windows(window_class=CLIENT_CLASS) if w.id not in known], 10,
        what="the login window after a double click on a channel")[0]
    login.screenshot("sign-in-2-login-window")
    e2e.check(not emulator.requests("/pcFeeAuth.action"), "a fee check before anybody signed in")
    # The user field has the focus when the window opens.
    run.type_text("store")
    run.keys("Tab")
    run.type_text("store123")
    run.screenshot("sign-in-3-typed")
    run.keys("Return")
    login_request = emulator.wait_request("/pcUserLogin.action", 10)[0]
    e2e.check((login_request["params"].get("um"), login_request["params"].get("pwd")) ==
              ("store", "store123"), f"the login request does not carry the typed account: {login_request}")
    fee = emulator.wait_request("/pcFeeAuth.action", 10)[0]
    # In the all-channels list the first item is the scenario's first channel.
    e2e.check(fee["params"].get("tvid") == "101",
              f"the fee check names channel {fee['params'].get('tvid')}, not 101: {fee}")
    e2e.wait_until(lambda: not [w for w in run.find_windows(window_class=CLIENT_CLASS)
                                if w.id not in known], 10, what="the login window to close")
    # Without a player control the play waits for it five seconds on the
    # window's thread; the account area is redrawn after that.
    strip = (0, 0, client.window.size()[0], CAPTION_HEIGHT)
    shots = iter(range(1, 100))

    def account_area_changed():
        after = client.window.screenshot(f"sign-in-4-signed-in-{next(shots)}")
        return e2e.differing_pixels(before, after, strip) > 50

    e2e.wait_until(account_area_changed, 15, interval=1,
                   what="the caption strip's account area to change after signing in")
    if with_player:
        # The control fetches the channel's clip from the emulator; once it
        # plays, the burned-in clock changes every frame.
        emulator.wait_request(f"/media/{FIRST_CHANNEL_CLIP}", 15)
        time.sleep(2)
        parts = client.layout()
        first = client.window.screenshot("play-1")
        time.sleep(1)
        second = client.window.screenshot("play-2")
        changed = e2e.differing_pixels(first, second, parts["player"])
        e2e.check(changed > 100, f"the video area hardly changed in a second ({changed} pixels)")
    check_close(run, emulator, client, signed_in=True)


# The device-authorisation window (AuthDlg.xml, 420 x 300): the agreement's
# check box and the authorise button, as its vertical layout places them.
AUTH_AGREE_CHECK_BOX = (30, 203)
AUTH_AUTHORISE_BUTTON = (158, 269)


def new_client_window(run, known, what):
    return e2e.wait_until(lambda: [w for w in run.find_windows(window_class=CLIENT_CLASS)
                                   if w.id not in known], 10, what=what)[0]


def device_auth_flow(run, emulator, install):
    """An account that needs device authorisation: its login opens the
    agreement window, whose button works only once the agreement is ticked,
    and the authorised login signs the viewer in."""
    client = Client(run, install)
    time.sleep(1)
    before = client.window.screenshot("auth-1-signed-out")
    known = {w.id for w in run.find_windows(window_class=CLIENT_CLASS)}
    client.press("loginbtn")
    known.add(new_client_window(run, known, "the login window").id)
    run.type_text("guarded")
    run.keys("Tab")
    run.type_text("guard123")
    run.keys("Return")
    auth = new_client_window(run, known, "the device-authorisation window")
    time.sleep(0.5)
    auth.screenshot("auth-2-agreement")
    auth.click(*AUTH_AUTHORISE_BUTTON)
    time.sleep(1)
    e2e.check(not emulator.requests("/pcUserAuthLogin.action"),
              "the authorise button worked before the agreement was ticked")
    auth.click(*AUTH_AGREE_CHECK_BOX)
    time.sleep(0.5)
    auth.screenshot("auth-3-agreed")
    auth.click(*AUTH_AUTHORISE_BUTTON)
    request = emulator.wait_request("/pcUserAuthLogin.action", 10)[0]
    e2e.check(request["params"].get("um") == "guarded", f"the authorised login is not guarded's: {request}")
    e2e.wait_until(lambda: not [w for w in run.find_windows(window_class=CLIENT_CLASS) if w.id not in
                                {client.window.id}], 15, what="the sign-in windows to close")
    strip = (0, 0, client.window.size()[0], CAPTION_HEIGHT)
    shots = iter(range(1, 100))
    e2e.wait_until(lambda: e2e.differing_pixels(
        before, client.window.screenshot(f"auth-4-signed-in-{next(shots)}"), strip) > 50, 15, interval=1,
        what="the caption strip's account area to change after the authorised login")
    check_close(run, emulator, client, signed_in=True)


# From the close button's click to the end of the process, whatever the
# servers do: nothing waits for a worker at exit.
CLOSE_BUDGET_S = 2.0
# The statistics server's endpoints and the advertisement catalogue; "hang"
# accepts the connection and never answers.
SILENT_ENDPOINTS = ("getTime", "collected", "pcAd.action")
EXIT_RECORD_MARK = b'"00007"'


def silence(emulator):
    """Every server of the emulator hangs on SILENT_ENDPOINTS, set through
    the control port before the client starts."""
    control = json.loads(emulator.ready_path.read_text(encoding="utf-8"))["control"]
    for server in emulator.servers:
        for endpoint in SILENT_ENDPOINTS:
            body = json.dumps({"server": server, "endpoint": endpoint, "mode": "hang"}).encode()
            request = urllib.request.Request(control.rstrip("/") + "/__emulator/fault", data=body,
                                             method="POST", headers={"Content-Type": "application/json"})
            with urllib.request.urlopen(request, timeout=5) as answer:
                e2e.check(answer.status == 200, f"the hang fault for {server} {endpoint}: HTTP {answer.status}")


def silent_servers_flow(run, emulator, install):
    silence(emulator)
    client = Client(run, install)
    # The client asked the silent servers, so the test shows what it claims.
    for path in ("/getTime", "/pcAd.action"):
        emulator.wait_request(path, 10)
    time.sleep(1)
    client.window.screenshot("silent-1-main-window")
    queue = install.path("bi.dat")
    e2e.check(not queue.exists() or EXIT_RECORD_MARK not in queue.read_bytes(),
              "bi.dat holds an exit record before the client closed")
    client.press("closebtn")
    clicked = time.monotonic()
    try:
        run.wait_exit(client.process, timeout=20)
    except e2e.KitError:
        run.screenshot("close-did-not-end")
        raise
    closing = time.monotonic() - clicked
    print(f"client_test: the process ended {closing:.2f} s after the close click "
          f"(budget {CLOSE_BUDGET_S} s)")
    e2e.check(closing < CLOSE_BUDGET_S,
              f"closing with silent servers took {closing:.2f} s, not under {CLOSE_BUDGET_S} s")
    starts = e2e.wait_until(lambda: client.install.starts_of("Advertise.exe"), 10,
                            what="the start of Advertise.exe")
    e2e.check(len(starts) == 1, f"Advertise.exe started {len(starts)} times")
    e2e.check(queue.exists(), "no bi.dat in the installation folder after closing")
    lines = [line for line in queue.read_bytes().split(b"\n") if line]
    exits = [line for line in lines if EXIT_RECORD_MARK in line]
    print(f"client_test: bi.dat holds {len(lines)} records, exit records {exits}")
    e2e.check(len(exits) == 1, f"{len(exits)} exit records in bi.dat, not one")
    e2e.check(not [r for entry in emulator.requests("/collected") if entry.get("status") == 200
                   for r in entry.get("records", [])],
              "the silent statistics server answered a post")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--flow", choices=("window", "sign-in", "device-auth", "silent-servers"), required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--advertise-stand-in", required=True)
    parser.add_argument("--window-stand-in")
    parser.add_argument("--window-order")
    parser.add_argument("--player")
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    # A Korean viewer's Windows: the service's texts come in its code page.
    with e2e.Run("client-" + args.flow, args.artefacts, locale="ko_KR.UTF-8") as run:
        emulator = run.start_emulator()
        _, config_tool = e2e.native_tools()
        programs = {"kavrel.exe": args.client, "Advertise.exe": args.advertise_stand_in,
                    "stand-in-window.exe": args.window_stand_in}
        if args.player:
            # Installed as the installation ships it: the client creates the
            # control through the manifest beside the DLL, nothing registered.
            programs[Path(args.player).name] = args.player
            manifest = Path(args.player).with_suffix(".manifest")
            programs[manifest.name] = str(manifest)
        install = e2e.Installation(run.artefacts / "install", emulator, config_tool, programs)
        try:
            if args.flow == "window":
                window_flow(run, emulator, install, args.window_order)
            elif args.flow == "sign-in":
                sign_in_flow(run, emulator, install, with_player=bool(args.player))
            elif args.flow == "device-auth":
                device_auth_flow(run, emulator, install)
            else:
                silent_servers_flow(run, emulator, install)
        except BaseException:
            run.screenshot("failure")
            raise
    print(f"client_test --flow {args.flow}: passed")


if __name__ == "__main__":
    e2e.run_test(main, "client_test")
