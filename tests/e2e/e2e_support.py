"""Drives the real program on the desktop that scripts/e2e-session starts.

The program runs against the device emulator process (halvorn-vdev serve) on
a socket of its own; its traces (HALVORN_TRACE=1) are read line by line and
stamped with the time they arrived, so a test can wait for one.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
WINDOW_TITLE = "Halvorn Device"


class Skip(Exception):
    pass


class Failure(AssertionError):
    pass


def require_tools(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            raise Skip(f"{tool} is not installed")


def binary(variable):
    path = os.environ.get(variable, "")
    if not path or not os.access(path, os.X_OK):
        raise Skip(f"{variable} names no built program ({path or 'unset'})")
    return os.path.abspath(path)


def run(*args, timeout=10, check=True):
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} exited {result.returncode}: {result.stderr.strip()}")
    return result


def wait_until(what, predicate, timeout, interval=0.05):
    """Polls predicate until it returns something true; returns it, or fails."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def holds_for(predicate, duration, interval=0.1):
    """Whether predicate stays true for the whole duration."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not predicate():
            return False
        time.sleep(interval)
    return True


def stop_process(process, grace=5):
    """Ends a child: asked first, killed when it does not go within grace."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def shot(window, name):
    """The window as a PNG in HALVORN_E2E_SHOTS, when set."""
    folder = os.environ.get("HALVORN_E2E_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-silent", "-window", window, os.path.join(folder, name)],
                       capture_output=True, timeout=10, check=False)


def tabs_answer(program, window, tabs=("system", "lighting"), timeout=5):
    """The main window takes clicks: each tab clicked is selected."""
    for tab in tabs:
        since = time.monotonic()
        click(window, *kTabs[tab])
        program.wait_trace(rf"notify selectchanged {kTabNames[tab]}$", timeout, since)


def workdir():
    base = os.environ.get("HALVORN_E2E_WORKDIR")
    if not base:
        raise Skip("not inside scripts/e2e-session")
    return tempfile.mkdtemp(dir=base)


class Emulator:
    """The halvorn-vdev server process and its command-line client."""

    def __init__(self, directory):
        self.path = binary("HALVORN_VDEV_BIN")
        self.socket = os.path.join(directory, "vdev.sock")
        self.log = open(os.path.join(directory, "vdev.log"), "w")
        self.process = subprocess.Popen(
            [self.path, "serve", "--socket", self.socket],
            stdout=self.log, stderr=subprocess.STDOUT)
        wait_until("the emulator's socket", lambda: os.path.exists(self.socket), 5)

    def command(self, *args):
        out = run(self.path, "--socket", self.socket, *args).stdout
        return json.loads(out) if out.strip() else None

    def plug_keyboard(self, name="keyboard", *options):
        """Options as the command line takes them, e.g. "effect=5"."""
        return self.command("plug", "keyboard", name, *options)["name"]

    def unplug(self, name):
        self.command("unplug", name)

    def settings(self, name):
        """The keyboard's settings memory as bytes."""
        return bytes.fromhex(self.command("dump", name)["memory"]["settings"])

    def stop(self):
        stop_process(self.process)
        self.log.close()


def write_device_file(emulator):
    """Names the emulator's mouse, receivers and mouse pad in the user's device
    file (devices.json in the configuration folder), as an owner of the real
    devices would."""
    config = os.environ.get("XDG_CONFIG_HOME")
    if not config:
        raise Skip("no XDG_CONFIG_HOME: not inside scripts/e2e-session")
    folder = os.path.join(config, "Halvorn Device")
    os.makedirs(folder, exist_ok=True)
    text = run(emulator.path, "identifiers").stdout
    with open(os.path.join(folder, "devices.json"), "w") as out:
        out.write(text)


class Program:
    """One start of halvorn-device, with its traces."""

    def __init__(self, directory, emulator, extra_env=None, args=()):
        self.path = binary("HALVORN_DEVICE_BIN")
        env = dict(os.environ, HALVORN_VDEV=emulator.socket, HALVORN_TRACE="1")
        env.update(extra_env or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [self.path, *args], cwd=directory, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            errors="replace")
        self.pid = self.process.pid
        self.lines = []  # (monotonic time, text)
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            with self.lock:
                self.lines.append((time.monotonic(), line.rstrip("\n")))

    def traces(self, since=0.0):
        with self.lock:
            return [(t, text) for t, text in self.lines if t >= since]

    def find_trace(self, pattern, since=0.0):
        """The time of the first trace line after since that matches, or None."""
        regex = re.compile(pattern)
        for t, text in self.traces(since):
            if regex.search(text):
                return t
        return None

    def wait_trace(self, pattern, timeout, since=0.0):
        return wait_until(f"a trace matching {pattern!r}",
                          lambda: self.find_trace(pattern, since), timeout)

    def windows(self):
        """The ids of the program's main windows, mapped or not."""
        result = run("xdotool", "search", "--all", "--pid", str(self.pid),
                     "--name", f"^{WINDOW_TITLE}$", check=False)
        return result.stdout.split()

    def shown_window(self):
        """The id of the mapped main window, or None."""
        return next((w for w in self.windows() if mapped(w)), None)

    def wait_shown(self, timeout):
        return wait_until("the main window to be shown", self.shown_window, timeout)

    def wait_hidden(self, timeout):
        wait_until("the main window to be hidden", lambda: self.shown_window() is None,
                   timeout)

    def exit_code(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def running(self):
        return self.process.poll() is None

    def stop(self):
        stop_process(self.process)
        self.reader.join(2)

    def dump_traces(self, out=sys.stderr, last=80):
        for t, text in self.traces()[-last:]:
            print(f"  [{t - self.started:7.3f}] {text}", file=out)


def mapped(window):
    """Whether the window is viewable (mapped, with its parents)."""
    result = run("xwininfo", "-id", window, check=False)
    return result.returncode == 0 and "Map State: IsViewable" in result.stdout


def geometry(window):
    """(x, y, width, height) of the window on the screen."""
    out = run("xdotool", "getwindowgeometry", "--shell", window).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))


def stacking():
    """The managed windows bottom to top, as decimal ids."""
    out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout
    return [str(int(w, 16)) for w in re.findall(r"0x[0-9a-fA-F]+", out)]


def above(window, other):
    """Whether window is stacked above other (docks such as the tray aside)."""
    order = stacking()
    return window in order and other in order and order.index(window) > order.index(other)


def click(window, x, y, button=1):
    run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", str(button))


def tray_icon(pid):
    """The window of the program's icon inside trayer's panel, or None."""
    panels = run("xdotool", "search", "--onlyvisible", "--class", "trayer", check=False)
    for panel in panels.stdout.split():
        tree = run("xwininfo", "-tree", "-id", panel, check=False).stdout
        for wid in re.findall(r"^\s+(0x[0-9a-fA-F]+)", tree, re.MULTILINE):
            props = run("xprop", "-id", wid, "_NET_WM_PID", "WM_CLASS", check=False).stdout
            if re.search(rf"_NET_WM_PID\(CARDINAL\) = {pid}\b", props) and mapped(wid):
                return str(int(wid, 16))
    return None


def new_windows(pid, before):
    """Viewable windows of the process that were not in before."""
    result = run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "", check=False)
    return [w for w in result.stdout.split() if w not in before]


def window_name(window):
    return run("xdotool", "getwindowname", window, check=False).stdout.strip()


def visible_windows(pid):
    result = run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "", check=False)
    return result.stdout.split()


def main(cases):
    """Runs the case named by argv[1] with a fresh emulator; exits 0, 1 or 77."""
    if len(sys.argv) != 2 or sys.argv[1] not in cases:
        print(f"usage: {sys.argv[0]} {'|'.join(cases)}", file=sys.stderr)
        sys.exit(2)
    # A TERM (the session ending, CTest's timeout) still stops what we started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    emulator = program_list = None
    try:
        require_tools("xdotool", "xwininfo", "xprop")
        binary("HALVORN_DEVICE_BIN")
        directory = workdir()
        emulator = Emulator(directory)
        write_device_file(emulator)
        program_list = []

        def start(extra_env=None, args=()):
            program = Program(directory, emulator, extra_env, args)
            program_list.append(program)
            return program

        cases[sys.argv[1]](emulator, start)
    except Skip as skip:
        print(f"SKIP: {skip}")
        sys.exit(SKIP)
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}")
        save_screen()
        for program in program_list or []:
            print(f"traces of pid {program.pid}:", file=sys.stderr)
            program.dump_traces()
        sys.exit(1)
    finally:
        for program in program_list or []:
            program.stop()
        if emulator:
            emulator.stop()
    print("PASS")


def save_screen():
    """The whole screen as failure.png beside the session's logs (kept with
    HALVORN_E2E_KEEP_LOGS), to see what the program showed."""
    path = os.path.join(os.environ.get("HALVORN_E2E_WORKDIR", "."), "failure.png")
    subprocess.run(["import", "-silent", "-window", "root", path], capture_output=True,
                   timeout=10, check=False)
    print(f"screen at the failure: {path}", file=sys.stderr)


def snapshot(window):
    """The window's pixels as a PPM image (bytes)."""
    return subprocess.run(["import", "-silent", "-window", window, "-depth", "8", "ppm:-"],
                          capture_output=True, timeout=10, check=True).stdout


class Picture:
    """A PPM picture, with its pixels by rectangle."""

    def __init__(self, ppm):
        fields, at = [], 0
        while len(fields) < 4:  # magic, width, height, maximum
            while ppm[at:at + 1].isspace():
                at += 1
            start = at
            while not ppm[at:at + 1].isspace():
                at += 1
            fields.append(ppm[start:at])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"not an 8-bit PPM picture: {fields}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[at + 1:]

    def region(self, left, top, right, bottom):
        """The pixels of [left, right) x [top, bottom), row by row."""
        rows = []
        for y in range(top, min(bottom, self.height)):
            start = (y * self.width + left) * 3
            rows.append(self.pixels[start:start + (min(right, self.width) - left) * 3])
        return b"".join(rows)

    def colours(self, left, top, right, bottom):
        data = self.region(left, top, right, bottom)
        return {data[i:i + 3] for i in range(0, len(data), 3)}


def park_pointer():
    # Hover effects would make pictures of the same state differ.
    run("xdotool", "mousemove", "0", "1000")


# Where the main window shows what (its skin's layout, 1000 x 640 with a
# 1-pixel border): the close button in the title bar, the band of device
# entries, and the no-device notice on the first page.
kCloseButton = (975, 26)
kEntryBand = (21, 56, 979, 120)
kNoDeviceNotice = (21, 370, 979, 410)


# The keyboard page, in the same coordinates: the setting tabs above the
# picture, the key "2" of the picture, and the controls of the panels under
# it that the cases use. A list opened from a combo shows items this high.
kTabs = {"lighting": (658, 160), "keys": (746, 160), "macros": (834, 160),
         "system": (922, 160)}
kKeyTwo = (289, 271)
kListItemHeight = 30
kEffectCombo = (129, 447)
kKeyFunctionCombo = (132, 447)
kKeyFunctionItems = {"keyboard key": 5, "macro": 8}
kKeyEdit = (326, 447)
kKeyMacroCombo = (410, 447)
kKeyMacroPlayCombo = (390, 483)
kKeyApply = (892, 423)
kKeyDownload = (892, 519)
kMacroNew = (56, 600)
kMacroRecord = (870, 312)  # start, and stop while recording
kMacroSave = (720, 600)


# The tabs' control names, for the traces of their notifications.
kTabNames = {"lighting": "deng_Op_tab", "keys": "key_Op_tab", "macros": "macro_Op_tab",
             "system": "system_Op_tab"}
# The profile bar: the button that opens the tools row, and the row's name
# edit and buttons (shown under the bar once opened).
kProfileTools = (345, 160)
kProfileNameEdit = (126, 205)
kProfileButtons = {"rename": (260, 205), "new": (356, 205), "copy": (438, 205),
                   "delete": (523, 205), "import": (620, 205), "export": (698, 205),
                   "reset": (775, 205)}
kMacroDelete = (108, 600)
kMacroImport = (160, 600)

kStartTimeout = 15  # a Debug build on a loaded two-core machine


def keyboard_page(emulator, start):
    """The program with the virtual keyboard's page shown."""
    program = start()
    window = program.wait_shown(kStartTimeout)
    pictures = Pictures(program)
    name = emulator.plug_keyboard()
    pictures.wait_entry(True)
    # The page reads the keyboard once its entry shows; let it finish.
    time.sleep(1.0)
    return program, window, name


# The message window (400 x 196 at 96 dpi): its buttons, and the close button
# of its title bar. A notice without a question shows its confirm button
# alone, in the middle.
kMessageHeight = 196
kMessageButtons = {"confirm": (262, 163), "cancel": (138, 163), "alone": (200, 163),
                   "close": (378, 24)}
kMessageTimeout = 5


class Opening:
    """What the program showed before an action that opens a window."""

    def __init__(self, program, windows=None, since=None):
        self.program = program
        self.since = time.monotonic() if since is None else since
        self.windows = visible_windows(program.pid) if windows is None else windows

    def new_window(self, what, timeout=kMessageTimeout, name=None):
        """The first window shown since, or the first of that X name."""
        def shown():
            for window in new_windows(self.program.pid, self.windows):
                if name is None or window_name(window) == name:
                    return window
            return None
        return wait_until(what, shown, timeout)

    def message(self, text_id=r"\S+", timeout=kMessageTimeout):
        """Waits for the message window showing text_id; returns its id."""
        self.program.wait_trace(rf"msgwnd: shows {text_id}\b", timeout, self.since)
        return self.new_window("the message window", timeout, name="msgwnd")


def answer_message(program, message, how, timeout=kMessageTimeout):
    """Closes the message window the way a user would: a button ("confirm",
    "cancel", "alone"), "escape", or "close" for its title bar's button."""
    since = time.monotonic()
    if how == "escape":
        # The message has the focus from the start, as any message box.
        run("xdotool", "key", "Escape")
    else:
        scale = geometry(message)[3] / kMessageHeight
        x, y = kMessageButtons[how]
        click(message, int(x * scale), int(y * scale))
    program.wait_trace(r"msgwnd: answered", timeout, since)
    wait_until("the message window to go", lambda: not mapped(message), timeout)


def open_list(program, window, x, y):
    """Clicks the combo at (x, y) of the window; returns the geometry of the
    list it opens."""
    before = visible_windows(program.pid)
    click(window, x, y)
    popup = wait_until("the opened list", lambda: new_windows(program.pid, before), 5)[0]
    return geometry(popup)


def pick(program, window, combo, index):
    """Picks item index of the combo at combo, counted from the first item
    the opened list shows."""
    x, y, width, _ = open_list(program, window, *combo)
    run("xdotool", "mousemove", str(x + width // 3),
        str(y + kListItemHeight * index + kListItemHeight // 2), "click", "1")
    time.sleep(0.3)


def pick_from_end(program, window, combo, from_end):
    """Picks the item from_end places before the end of a combo's list (1 the
    last): the list is scrolled to its end first, for a list longer than its
    drop box."""
    x, y, width, height = open_list(program, window, *combo)
    run("xdotool", "mousemove", str(x + width // 3), str(y + height // 2))
    for _ in range(6):
        run("xdotool", "click", "5")
        time.sleep(0.05)
    time.sleep(0.3)
    run("xdotool", "mousemove", str(x + width // 3),
        str(y + height - from_end * kListItemHeight + kListItemHeight // 2 - 1), "click", "1")
    time.sleep(0.3)


class Pictures:
    """The window's entry band and notice, seen against the picture taken
    with no device: an entry draws into the empty band, and the notice shows
    the text it had then."""

    def __init__(self, program, timeout=5):
        self.program = program
        self.timeout = timeout

        def no_device():
            picture = self.take()
            empty_band = len(picture.colours(*kEntryBand)) == 1
            notice = len(picture.colours(*kNoDeviceNotice)) > 1
            return picture if empty_band and notice else None

        self.no_device = wait_until("the notice and an empty entry band", no_device,
                                    timeout, interval=0.1)

    def take(self):
        park_pointer()
        return Picture(snapshot(self.program.wait_shown(self.timeout)))

    def state(self):
        picture = self.take()
        entry = len(picture.colours(*kEntryBand)) > 1
        notice = (picture.region(*kNoDeviceNotice) ==
                  self.no_device.region(*kNoDeviceNotice))
        return entry, notice

    def wait_entry(self, shown):
        want = "a device entry and no notice" if shown else "the notice and no entry"
        wait_until(want, lambda: self.state() == (shown, not shown), self.timeout,
                   interval=0.1)


class Blocker:
    """Another application's window over most of the screen, focused."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["xmessage", "-geometry", "1200x950+20+40", "-name", "halvorn-e2e-blocker",
             "covering window"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_until(
            "the covering window",
            lambda: (run("xdotool", "search", "--onlyvisible", "--classname",
                         "halvorn-e2e-blocker", check=False).stdout.split() or [None])[0],
            5)
        run("xdotool", "windowactivate", "--sync", self.window, check=False)

    def stop(self):
        self.process.terminate()
        self.process.wait(5)


class SoundServer:
    """A PulseAudio server of the case's own with one null output (nothing is
    heard): what the program's audio companion listens to. env() is what a
    program needs to reach it; play() plays a sox-made tone into it."""

    SINK = "halvorn_e2e"

    def __init__(self, directory):
        require_tools("pulseaudio", "paplay", "pactl", "sox")
        self.directory = os.path.join(directory, "pulse")
        os.makedirs(self.directory, exist_ok=True)
        self.socket = os.path.join(self.directory, "native")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--system=false", "-L", f"module-null-sink sink_name={self.SINK} rate=48000",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}",
             "-L", "module-suspend-on-idle timeout=1"],
            env=dict(os.environ, **self.env()), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("the sound server",
                   lambda: subprocess.run(["pactl", "info"], env=dict(os.environ, **self.env()),
                                          capture_output=True).returncode == 0, 10)
        subprocess.run(["pactl", "set-default-sink", self.SINK],
                       env=dict(os.environ, **self.env()), capture_output=True, check=True)

    def env(self):
        return {"PULSE_SERVER": f"unix:{self.socket}", "PULSE_RUNTIME_PATH": self.directory}

    def play(self, seconds, *synth):
        """Starts playing a tone of sox synth arguments; returns the player."""
        path = os.path.join(self.directory, f"tone{time.monotonic_ns()}.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "1", "-b", "16", path, "synth",
                        str(seconds), *synth], capture_output=True, check=True, timeout=30)
        return subprocess.Popen(["paplay", "--device", self.SINK, path],
                                env=dict(os.environ, **self.env()),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        stop_process(self.process)


class UpdateServer:
    """The local HTTPS update server (tests/http/update_server.py) under a test
    authority of its own: it offers newer firmware (0106) for the emulated
    keyboard (0105) by default, and writes the "UpdateServer" setting of the
    program's settings.json so that the program asks it and trusts its
    authority. Start it before the program; pass env() to the program so that
    a proxy of the environment is not asked for the loopback address."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "http",
                          "update_server.py")

    def __init__(self, directory, offers=()):
        require_tools("openssl")
        config_home = os.environ.get("XDG_CONFIG_HOME")
        if not config_home:
            raise Skip("not inside scripts/e2e-session (no XDG_CONFIG_HOME)")
        self.directory = os.path.join(directory, "update-server")
        self.record = os.path.join(self.directory, "requests.jsonl")
        os.makedirs(self.directory, exist_ok=True)
        args = [sys.executable, self.SCRIPT, "e2e", "--dir", self.directory,
                "--config-home", config_home, "--record", self.record]
        for offer in offers:
            args += ["--offer", offer]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("port "):
            self.stop()
            raise Failure(f"the update server did not start: {line!r}")
        self.port = int(line.split()[1])

    @staticmethod
    def env():
        return {"no_proxy": "127.0.0.1,localhost", "NO_PROXY": "127.0.0.1,localhost"}

    def requests(self):
        """The requests it got: method, path, headers and body (bytes)."""
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return [dict(r, body=bytes.fromhex(r["body"])) for r in map(json.loads, f)]

    def stop(self):
        stop_process(self.process)
        self.process.stdout.close()
