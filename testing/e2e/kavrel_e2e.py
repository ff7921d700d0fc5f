"""End-to-end kit: the real Windows programs, run from an installation folder
under Wine, against the native service emulator, driven through the X display
as a viewer would drive them.

One `Run` owns everything a test starts (display, Wine server, emulator,
programs) and stops all of it on leaving its `with` block, whatever happened.
Under scripts/wine-tests.sh (DISPLAY and WINEPREFIX set) it uses the driver's
Xvfb, prefix and persistent wineserver and ends only its own processes; run
on its own it starts an Xvfb and a wineserver of its own and stops both.

Python 3 standard library only; the X side goes through xdotool and
ImageMagick, both from Debian.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

WINE32 = "/usr/lib/wine/wine"
WINE64 = "/usr/lib/wine/wine64"
# Every Wine process a run starts carries this variable (Wine hands the
# environment on to the processes a program starts), so that the processes a
# program started are found and ended too.
RUN_MARKER = "KAVREL_E2E_RUN"
# The windowed programs the tests drive (see Run.prepare_prefix).
WINDOWED_PROGRAMS = ("kavrel.exe", "renewick.exe", "stand-in-window.exe")
# Wine's explorer shows the notification-area icons in a window of its own
# when the display has no tray. Managed, with no window manager to withdraw
# it, hiding that window as the last icon goes waits 2 s, and so does the
# program whose NIM_DELETE caused it: a client's close would take 2 s more.
# Read when explorer starts, so set before the prefix's services start.
WINE_EXPLORER = "explorer.exe"
FONT_REPLACEMENTS = r"HKCU\Software\Wine\Fonts\Replacements"
SOURCE_ROOT = Path(__file__).resolve().parents[2]
# Makes a prefix and gives it the fonts for Korean texts (as the test driver
# and the demo do).
WINE_PREFIX_SCRIPT = SOURCE_ROOT / "cmake/wine-prefix.sh"
DEMO_SCENARIO = SOURCE_ROOT / "tools/service-emulator/scenarios/demo.json"


class KitError(Exception):
    """A check of a test or a step of the kit failed."""


def check(condition, message):
    if not condition:
        raise KitError(message)


def run_test(main, name):
    """Runs a test's `main`; a failed check ends the process with status 1
    and its message, as CTest shows it."""
    try:
        main()
    except KitError as failure:
        print(f"{name}: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)


def wait_until(probe, timeout, interval=0.1, what="condition"):
    """Polls `probe` until it answers something true; answers that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise KitError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def wine_loader(program):
    """The loader for a PE file: /usr/lib/wine/wine for i386, wine64 otherwise."""
    with open(program, "rb") as f:
        header = f.read(4096)
    offset = int.from_bytes(header[60:64], "little")
    machine = int.from_bytes(header[offset + 4:offset + 6], "little")
    return WINE32 if machine == 0x014C else WINE64


def native_tools():
    """The native emulator (KAVREL_SERVICE_EMULATOR, as the Wine driver
    exports it) and the settings tool of the same native build."""
    emulator = os.environ.get("KAVREL_SERVICE_EMULATOR") or str(
        SOURCE_ROOT / "build/native/tools/service-emulator/kavrel-service")
    config_tool = os.environ.get("KAVREL_CONFIG_TOOL") or str(
        Path(emulator).parents[1] / "kavrel-config/kavrel-config")
    for tool in (emulator, config_tool):
        check(os.access(tool, os.X_OK), f"native tool missing: {tool} (build the native tools)")
    return emulator, config_tool


# ---------------------------------------------------------------------------
# Service emulator


class Emulator:
    """The native service emulator serving a scenario on free loopback ports.

    The scenario is copied with every port set to 0 (any free port) and its
    folders made absolute, so runs beside the demo or other tests never clash.
    """

    READY_TIMEOUT = 20

    def __init__(self, program, scenario, workdir):
        self.workdir = Path(workdir)
        self.log_path = self.workdir / "requests.jsonl"
        self.ready_path = self.workdir / "emulator-ready.json"
        scenario = Path(scenario)
        data = json.loads(scenario.read_text(encoding="utf-8"))
        for server in data.get("servers", []):
            server["port"] = 0
        for ad in data.get("ads", []):
            if ad.get("folder"):
                ad["folder"] = str((scenario.parent / ad["folder"]).resolve())
        for entry in data.get("update", {}).get("files", []):
            if entry.get("source"):
                entry["source"] = str((scenario.parent / entry["source"]).resolve())
        copy = self.workdir / "scenario.json"
        copy.write_text(json.dumps(data, ensure_ascii=False), encoding="utf-8")
        for stale in (self.log_path, self.ready_path):
            stale.unlink(missing_ok=True)
        self._out = open(self.workdir / "emulator.out", "wb")
        self.process = subprocess.Popen(
            [program, "--scenario", str(copy), "--log", str(self.log_path),
             "--ready-file", str(self.ready_path), "--exit-with-parent"],
            stdin=subprocess.DEVNULL, stdout=self._out, stderr=subprocess.STDOUT)
        ready = wait_until(self._read_ready, self.READY_TIMEOUT, what="the emulator's ready file")
        check("error" not in ready, f"the emulator did not start: {ready.get('error')}")
        self.servers = {s["name"]: s["base"] for s in ready["servers"]}
        self.bases = [s["base"] for s in ready["servers"]]
        self.settings = ready["config"]

    def _read_ready(self):
        if self.process.poll() is not None:
            raise KitError(f"the emulator ended with status {self.process.returncode} "
                           f"(see {self.workdir / 'emulator.out'})")
        try:
            return json.loads(self.ready_path.read_text(encoding="utf-8"))
        except (OSError, ValueError):
            return None

    def requests(self, path=None):
        """The request log, oldest first; only requests to `path` when given
        ("/pcFeeAuth.action")."""
        try:
            lines = self.log_path.read_text(encoding="utf-8").splitlines()
        except OSError:
            return []
        entries = []
        for line in lines:
            try:
                entries.append(json.loads(line))
            except ValueError:
                continue  # a line being written
        return [e for e in entries if path is None or e.get("path") == path]

    def wait_request(self, path, timeout, where=lambda entry: True):
        return wait_until(lambda: [e for e in self.requests(path) if where(e)], timeout,
                          what=f"a request to {path}")

    def stop(self):
        if self.process.poll() is None:
            try:
                urllib.request.urlopen(
                    urllib.request.Request(self.bases[0] + "/__emulator/shutdown", data=b"",
                                           method="POST"), timeout=2).read()
                self.process.wait(timeout=5)
            except Exception:
                pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._out.close()


# ---------------------------------------------------------------------------
# Installation folder


class Installation:
    """An installation folder as the client expects it beside its program:
    the programs, skin\\Default, languages\\language.xml, config.ini pointing at
    the emulator (written by the settings tool) and update.ini for the updater.
    """

    def __init__(self, folder, emulator, config_tool, programs, client_version="1.5.0.5"):
        self.folder = Path(folder)
        if self.folder.exists():
            shutil.rmtree(self.folder)
        self.folder.mkdir(parents=True)
        for name, source in programs.items():
            if source:
                shutil.copy2(source, self.folder / name)
        shutil.copytree(SOURCE_ROOT / "install/skin", self.folder / "skin")
        shutil.copytree(SOURCE_ROOT / "install/languages", self.folder / "languages")
        self._write_config(emulator, config_tool)
        primary = emulator.bases[0]
        update_ini = (
            "[version]\r\n"
            f"updateinfo={primary}/update/version.xml\r\n"
            f"UpdateServerListURL={primary}/update/servers.xml\r\n"
            f"softwareversion={client_version}\r\n")
        (self.folder / "update.ini").write_text(update_ini, encoding="ascii")

    def _write_config(self, emulator, config_tool):
        config = self.folder / "config.ini"
        command = [config_tool, "--file", str(config), "init", "--stats", emulator.bases[0]]
        for base in emulator.bases[:3]:
            command += ["--server", base, "--player-auth", base + "/"]
        result = subprocess.run(command, capture_output=True, text=True)
        check(result.returncode == 0, f"kavrel-config init failed: {result.stderr.strip()}")
        # The tool and the emulator must agree on where the client goes.
        written = self._config_value(config_tool, config, "ServerUrl")
        wanted = self._deciphered(config_tool, emulator.settings["ServerUrl"])
        check(written == wanted, f"config.ini ServerUrl {written!r}, the emulator gives {wanted!r}")

    @staticmethod
    def _config_value(config_tool, config, key):
        result = subprocess.run([config_tool, "--file", str(config), "get", key],
                                capture_output=True, text=True)
        check(result.returncode == 0, f"kavrel-config get {key}: {result.stderr.strip()}")
        return result.stdout.strip()

    @staticmethod
    def _deciphered(config_tool, value):
        result = subprocess.run([config_tool, "decipher", value], capture_output=True, text=True)
        check(result.returncode == 0, f"kavrel-config decipher: {result.stderr.strip()}")
        return result.stdout.strip()

    def path(self, name):
        return self.folder / name

    def starts_of(self, program):
        """The command lines a stand-in program recorded, one per start."""
        record = self.folder / (program + ".starts")
        if not record.exists():
            return []
        return [line[len("started "):] for line in
                record.read_text(encoding="utf-8", errors="replace").splitlines()
                if line.startswith("started ")]


# ---------------------------------------------------------------------------
# X display


class Window:
    """A top-level X window of a Wine program. Positions are relative to the
    window's top-left corner, as the layout gives them."""

    def __init__(self, run, window_id):
        self.run = run
        self.id = window_id

    def geometry(self):
        out = self.run.xdotool("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def size(self):
        return self.geometry()[2:]

    def title(self):
        return self.run.xdotool("getwindowname", self.id).strip()

    def move_pointer(self, x, y):
        # Absolute screen coordinates: Wine follows the real pointer position.
        left, top, _, _ = self.geometry()
        self.run.xdotool("mousemove", "--sync", str(left + x), str(top + y))

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.run.xdotool("click", str(button))

    def double_click(self, x, y, button=1):
        self.move_pointer(x, y)
        # Well inside the system's double-click time (500 ms).
        self.run.xdotool("click", "--repeat", "2", "--delay", "80", str(button))

    def screenshot(self, name):
        return self.run.screenshot(name, self.id)


class Run:
    """One end-to-end run; a context manager that stops all it started."""

    def __init__(self, name, artefacts, locale=None):
        """`locale` ("ko_KR.UTF-8") sets the programs' Windows locale and with
        it their ANSI code page; by default the environment's."""
        self.name = name
        self.artefacts = Path(artefacts).resolve()
        if self.artefacts.exists():
            shutil.rmtree(self.artefacts)
        self.artefacts.mkdir(parents=True)
        self.marker = f"{name}-{os.getpid()}-{int(time.time() * 1000)}"
        self._xvfb = None
        self._own_wineserver = False
        self._programs = []
        self._emulators = []
        self._logs = []
        self.env = dict(os.environ)
        self.env.update({RUN_MARKER: self.marker, "WINEDEBUG": os.environ.get("WINEDEBUG", "-all"),
                         "WINEDLLOVERRIDES": "mscoree,mshtml=", "WINEARCH": "win64"})
        if locale:
            self.env["LC_ALL"] = locale
        # The media engine needs an audio device; the test display has none.
        null_audio = SOURCE_ROOT / "cmake/wine-null-audio.conf"
        if "ALSA_CONFIG_PATH" not in self.env and null_audio.exists():
            self.env["ALSA_CONFIG_PATH"] = str(null_audio)

    def __enter__(self):
        try:
            self._start_display_and_wine()
            self.prepare_prefix()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # --- display and Wine --------------------------------------------------

    def _start_display_and_wine(self):
        shared = os.environ.get("DISPLAY") and os.environ.get("WINEPREFIX") \
            and not os.environ.get("KAVREL_E2E_OWN_DISPLAY")
        if shared:
            print(f"e2e: using display {os.environ['DISPLAY']} and prefix {os.environ['WINEPREFIX']}")
            return
        read_end, write_end = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        check(number.isdigit(), "Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        prefix = Path(os.environ.get("KAVREL_E2E_PREFIX") or self.artefacts.parent / "wineprefix")
        self.env["WINEPREFIX"] = str(prefix)
        print(f"e2e: own display {self.env['DISPLAY']}, prefix {prefix}")
        made = subprocess.run([str(WINE_PREFIX_SCRIPT)], env=self.env, stdin=subprocess.DEVNULL)
        check(made.returncode == 0, f"{WINE_PREFIX_SCRIPT.name} could not make or complete {prefix}")
        # The settings before the services start (explorer reads its own once).
        self.prepare_prefix()
        subprocess.run(["wineserver", "-w"], env=self.env)
        subprocess.run(["wineserver", "-p"], env=self.env)
        self._own_wineserver = True
        # The prefix's background services start now, detached from any test.
        for loader in (WINE64, WINE32):
            subprocess.run([loader, "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def prepare_prefix(self):
        """The prefix's settings for the tests, idempotent and kept there.

        There is no window manager on the test display, and Wine leaves what a
        window manager does for its managed windows (maximising, for one) to
        it; so the programs under test get unmanaged windows, which Wine
        places and sizes itself exactly as the program asks.

        The fonts for Korean texts come with the prefix (cmake/wine-prefix.sh,
        run before the prefix's programs start, which read them once); they
        are read back here, so that a test never runs where Korean would be
        drawn as empty boxes."""
        for program in WINDOWED_PROGRAMS + (WINE_EXPLORER,):
            key = rf"HKCU\Software\Wine\AppDefaults\{program}\X11 Driver"
            result = subprocess.run([WINE64, "reg", "add", key, "/v", "Managed", "/d", "N", "/f"],
                                    env=self.env, stdin=subprocess.DEVNULL, capture_output=True)
            check(result.returncode == 0, f"cannot set {key}\\Managed in the prefix")
        self.check_font_replacements()

    def font_replacements(self):
        """The prefix's font replacements, {name: font} (names in lower case,
        as the registry compares them)."""
        result = subprocess.run([WINE64, "reg", "query", FONT_REPLACEMENTS], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True)
        replacements = {}
        for line in result.stdout.decode("utf-8", errors="replace").splitlines():
            # "    Tahoma    REG_SZ    NanumGothic"
            parts = line.strip().split("    ")
            if len(parts) == 3 and parts[1] == "REG_SZ":
                replacements[parts[0].lower()] = parts[2]
        return replacements

    def check_font_replacements(self):
        expected = subprocess.run([str(WINE_PREFIX_SCRIPT), "--print"], capture_output=True, text=True,
                                  check=True).stdout.splitlines()
        present = self.font_replacements()
        for entry in expected:
            name, font = entry.split("=", 1)
            check(present.get(name.lower()) == font,
                  f"the prefix {self.env['WINEPREFIX']} does not replace the font {name!r} by {font!r} "
                  f"(it has {present.get(name.lower())!r}); {WINE_PREFIX_SCRIPT.name} writes it")

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        check(result.returncode == 0, f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def xdotool_ids(self, *args):
        """Window ids of an xdotool search; empty when nothing matches."""
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return result.stdout.split()

    def find_windows(self, name=None, window_class=None, visible=True):
        args = ["search"] + (["--onlyvisible"] if visible else [])
        if name is not None:
            args += ["--name", name]
        if window_class is not None:
            args += ["--class", window_class]
        return [Window(self, i) for i in self.xdotool_ids(*args)]

    def wait_window(self, name=None, window_class=None, timeout=20):
        """The first visible window whose title (or class) matches the
        regular expression."""
        found = wait_until(lambda: self.find_windows(name, window_class), timeout,
                           what=f"a window named {name!r} of class {window_class!r}")
        return found[0]

    def window_order(self, lister):
        """Titles of the visible top-level windows, topmost first, in the
        Windows z-order (`lister` is window-order.exe)."""
        result = subprocess.run([wine_loader(lister), str(lister)], env=self.env, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=30)
        check(result.returncode == 0, f"window-order.exe ended with status {result.returncode}")
        lines = result.stdout.decode("utf-8", errors="replace").splitlines()
        return [line.split("\t", 1)[1] for line in lines if "\t" in line]

    def type_text(self, text):
        self.xdotool("type", "--delay", "60", text)

    def keys(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)

    def screenshot(self, name, window="root"):
        path = self.artefacts / f"{name}.png"
        result = subprocess.run(["import", "-window", window, str(path)], env=self.env,
                                capture_output=True, text=True)
        check(result.returncode == 0, f"screenshot {name}: {result.stderr.strip()}")
        print(f"e2e: screenshot {path}")
        return path

    # --- programs ----------------------------------------------------------

    def start_emulator(self, scenario=DEMO_SCENARIO):
        program, _ = native_tools()
        emulator = Emulator(program, scenario, self.artefacts)
        self._emulators.append(emulator)
        return emulator

    def start(self, program, *args, cwd=None, log_name=None):
        """Starts a Windows program under Wine; answers its Popen."""
        program = Path(program)
        log = open(self.artefacts / f"{log_name or program.stem}.out", "ab")
        self._logs.append(log)
        process = subprocess.Popen([wine_loader(program), str(program), *args],
                                   cwd=str(cwd or program.parent), env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self._programs.append(process)
        return process

    def wait_exit(self, process, timeout=20):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise KitError(f"process {process.args[1]} still running after {timeout} s")

    def marked_processes(self):
        """Linux pids of the processes that carry this run's marker."""
        wanted = f"{RUN_MARKER}={self.marker}".encode()
        pids = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                if wanted in (entry / "environ").read_bytes().split(b"\0"):
                    pids.append(int(entry.name))
            except OSError:
                continue
        return pids

    def stop(self):
        """Ends every process of this run: programs, the processes they
        started, emulators, and the Wine server and Xvfb when they are ours."""
        for process in self._programs:
            if process.poll() is None:
                process.terminate()
        for process in self._programs:
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for _ in range(3):
            leftovers = self.marked_processes()
            if not leftovers:
                break
            for pid in leftovers:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.2)
        for emulator in self._emulators:
            emulator.stop()
        self._emulators = []
        if self._own_wineserver:
            subprocess.run(["wineserver", "-k"], env=self.env)
            self._own_wineserver = False
        if self._xvfb is not None:
            self._xvfb.terminate()
            self._xvfb.wait()
            self._xvfb = None
        for log in self._logs:
            log.close()
        self._logs = []


# ---------------------------------------------------------------------------
# Pictures


def region_pixels(picture, rect):
    """Raw RGB bytes of the rectangle (left, top, right, bottom) of a picture."""
    left, top, right, bottom = rect
    result = subprocess.run(["convert", str(picture), "-crop",
                             f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                             "-depth", "8", "rgb:-"], capture_output=True)
    check(result.returncode == 0, f"cannot read {picture}: {result.stderr.decode().strip()}")
    return result.stdout


def differing_pixels(first, second, rect):
    """How many pixels of `rect` differ between two pictures of one size."""
    a, b = region_pixels(first, rect), region_pixels(second, rect)
    check(len(a) == len(b), "pictures of different sizes")
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def colour_count(picture, rect):
    """How many distinct colours the rectangle holds: 1 for a blank area,
    many where text or pictures are drawn."""
    pixels = region_pixels(picture, rect)
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3)})
