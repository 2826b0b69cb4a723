#!/usr/bin/env python3
"""The device API end to end: halvornctl sets an effect and the window's
lighting panel shows it; the user picks another in the window and
`halvornctl --json` reads it; a PropertiesChanged watcher (gdbus monitor)
sees both. Also the README's example commands, run as written, and
halvornctl without a running program. Against the virtual keyboard of the
emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN, HALVORN_VDEV_BIN and
HALVORN_CTL_BIN set; the argument names the case.
"""

import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kTimeout = 5
kReadme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
kSection = "## Device API and `halvornctl`"
# The lighting panel's effect combo, as it shows the effect's name.
kComboText = (e2e.kEffectCombo[0] - 90, e2e.kEffectCombo[1] - 10, e2e.kEffectCombo[0] + 60,
              e2e.kEffectCombo[1] + 10)


def ctl(*args, env=None, check=True):
    result = subprocess.run([e2e.binary("HALVORN_CTL_BIN"), *args], capture_output=True,
                            text=True, timeout=30, env=env)
    if check and result.returncode != 0:
        raise Failure(f"halvornctl {' '.join(args)} exited {result.returncode}: "
                      f"{result.stderr.strip()}")
    return result


def effect_of(status):
    return json.loads(status.stdout)["keyboard"]["Effect"]


class Watcher:
    """gdbus monitor on the program's name, its lines kept in a file."""

    def __init__(self, directory):
        self.path = os.path.join(directory, "monitor.log")
        self.out = open(self.path, "w")
        self.process = subprocess.Popen(
            ["gdbus", "monitor", "--session", "--dest", "org.halvorn.Device"],
            stdout=self.out, stderr=subprocess.STDOUT)

    def text(self):
        with open(self.path) as log:
            return log.read()

    def saw_effect(self, name):
        return re.search(r"PropertiesChanged .*'Effect': <'" + re.escape(name) + "'>",
                         self.text()) is not None

    def stop(self):
        e2e.stop_process(self.process)
        self.out.close()


def window_and_ctl_agree(emulator, start):
    e2e.require_tools("gdbus")
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    name = emulator.plug_keyboard()
    pictures.wait_entry(True)
    time.sleep(1.0)  # the page reads the keyboard once its entry shows
    directory = os.path.dirname(emulator.socket)
    watcher = Watcher(directory)
    try:
        time.sleep(0.5)  # the monitor is listening
        before = pictures.take().region(*kComboText)

        # halvornctl sets an effect: the keyboard and the window's panel take it.
        ctl("light", "keyboard", "--effect", "static", "--brightness=2")
        static = json.loads(ctl("--json", "get", "keyboard", "Effects").stdout).index("static")
        wait_until("the keyboard in the static effect",
                   lambda: emulator.settings(name)[1] != 0 and
                   effect_of(ctl("--json", "status", "keyboard")) == "static", kTimeout)
        shown = wait_until("the panel to show another effect",
                           lambda: (lambda now: now if now != before else None)(
                               pictures.take().region(*kComboText)), kTimeout)
        e2e.shot(window, "api-effect-set-by-halvornctl.png")
        wait_until("the watcher to see the effect set by halvornctl",
                   lambda: watcher.saw_effect("static"), kTimeout)
        code = emulator.settings(name)[1]

        # The user picks another effect in the window.
        e2e.pick(program, window, e2e.kEffectCombo, 0 if static != 0 else 1)
        picked = wait_until("the window's pick read by halvornctl",
                            lambda: (lambda e: e if e != "static" else None)(
                                effect_of(ctl("--json", "status", "keyboard"))), kTimeout)
        if emulator.settings(name)[1] == code:
            raise Failure(f"the keyboard kept effect {code} after the pick of {picked}")
        if pictures.take().region(*kComboText) == shown:
            raise Failure("the panel still shows the effect halvornctl set")
        wait_until(f"the watcher to see {picked} picked in the window",
                   lambda: watcher.saw_effect(picked), kTimeout)
        e2e.tabs_answer(program, window)
    finally:
        watcher.stop()


def readme_examples(section):
    """The commands of the ```sh blocks of the README's API section."""
    text = open(kReadme).read()
    body = text.split(kSection, 1)[1].split("\n## ", 1)[0]
    commands = []
    for block in re.findall(r"```sh\n(.*?)```", body, re.S):
        commands += [line for line in block.splitlines() if line.strip()]
    return commands


def readme_examples_run(emulator, start):
    e2e.require_tools("busctl")
    program, window, name = e2e.keyboard_page(emulator, start)
    env = dict(os.environ)
    env["PATH"] = os.path.dirname(e2e.binary("HALVORN_CTL_BIN")) + os.pathsep + env["PATH"]
    # The mouse's examples need a mouse beside the keyboard.
    mouse = emulator.command("plug", "mouse", "mouse")["name"]
    wait_until("the mouse in halvornctl's status",
               lambda: ctl("status", "mouse", env=env, check=False).returncode == 0,
               e2e.kStartTimeout)

    # The page is served before the mouse has given its DPI figures; until
    # then the range is unbounded and a DPI would be taken on no scale.
    def dpi_figures_known():
        result = ctl("--json", "get", "mouse", "DpiMax", env=env, check=False)
        return result.returncode == 0 and json.loads(result.stdout) < 65535

    wait_until("the mouse's DPI figures", dpi_figures_known, e2e.kStartTimeout)
    commands = readme_examples(kSection)
    if len(commands) < 10:
        raise Failure(f"only {len(commands)} example commands in the README's API section")
    for command in commands:
        result = subprocess.run(["bash", "-c", command], capture_output=True, text=True,
                                timeout=30, env=env)
        if result.returncode != 0:
            raise Failure(f"{command!r} exited {result.returncode}: {result.stderr.strip()}")
    # What the examples did, seen from the program, the keyboard and the file.
    status = json.loads(ctl("--json", "status", "keyboard").stdout)["keyboard"]
    if (status["CurrentProfile"], status["Effect"], status["Colour"], status["Brightness"]) != (
            "Games", "static", "#ff8000", 3):
        raise Failure(f"the examples left {status}")
    if emulator.settings(name)[6:9] != bytes((0xff, 0x80, 0x00)):
        raise Failure("the keyboard did not take the examples' colour")
    with open("/tmp/games.json") as exported:
        if "LightInfo" not in exported.read():
            raise Failure("the exported profile holds no lighting")
    os.remove("/tmp/games.json")
    # The mouse's first profile: polling option 2 (500 Hz) at byte 11, stage 1
    # current at byte 12, its DPI (stage value 31 of 50 DPI steps, low byte
    # first) at 14 + 9 + 2 and its colour at 14 + 9 + 6.
    profile = bytes.fromhex(emulator.command("dump", mouse)["memory"]["profiles"][0])
    if (profile[11], profile[12], profile[25:27], profile[29:32]) != (
            2, 1, bytes((31, 0)), bytes((0x00, 0xff, 0x80))):
        raise Failure(f"the mouse did not take the examples' settings: {profile.hex()}")
    with open("/tmp/gun0.shoot") as exported:
        if "Events" not in exported.read():
            raise Failure("the exported gun holds no pattern")
    os.remove("/tmp/gun0.shoot")
    e2e.tabs_answer(program, window)


def not_running_then_started(emulator, start):
    env = dict(os.environ, HALVORN_VDEV=emulator.socket, HALVORN_TRACE="1")
    refused = ctl("status", env=env, check=False)
    if refused.returncode != 4 or "--start" not in refused.stderr:
        raise Failure(f"without the program: exit {refused.returncode}, {refused.stderr!r}")
    emulator.plug_keyboard()
    # --start brings the program up in the tray, on the emulator's devices.
    env["PATH"] = os.path.dirname(e2e.binary("HALVORN_DEVICE_BIN")) + os.pathsep + env["PATH"]
    pid = None
    try:
        started = ctl("--start", "--json", "status", env=env, check=False)
        owner = e2e.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                        "--object-path", "/org/freedesktop/DBus", "--method",
                        "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.halvorn.Device",
                        check=False)
        match = re.search(r"uint32 (\d+)", owner.stdout)
        pid = int(match.group(1)) if match else None
        if started.returncode != 0 or "keyboard" not in json.loads(started.stdout or "{}"):
            raise Failure(f"--start: exit {started.returncode}, {started.stdout!r} "
                          f"{started.stderr!r}")
        if pid is None:
            raise Failure("nobody owns org.halvorn.Device after --start")
        # In the tray: no window shows.
        windows = e2e.run("xdotool", "search", "--all", "--pid", str(pid), "--name",
                          f"^{e2e.WINDOW_TITLE}$", check=False).stdout.split()
        if e2e.holds_for(lambda: any(e2e.mapped(w) for w in windows), 1.0):
            raise Failure("the program started by --start shows its window")
        missing = ctl("get", "toaster", "Effect", env=env, check=False)
        if missing.returncode != 3:
            raise Failure(f"an unknown device: exit {missing.returncode}")
        bad = ctl("light", "keyboard", "--brightness", "9", env=env, check=False)
        if bad.returncode != 5 or "level" not in bad.stderr:
            raise Failure(f"brightness 9: exit {bad.returncode}, {bad.stderr!r}")
    finally:
        if pid is not None:
            os.kill(pid, 15)
            wait_until("the started program to end",
                       lambda: not os.path.exists(f"/proc/{pid}"), 10)


if __name__ == "__main__":
    e2e.main({
        "window_and_ctl_agree": window_and_ctl_agree,
        "readme_examples_run": readme_examples_run,
        "not_running_then_started": not_running_then_started,
    })
