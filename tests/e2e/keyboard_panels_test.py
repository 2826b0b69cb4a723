#!/usr/bin/env python3
"""The keyboard's panels end to end: a macro recorded from real key presses
and clicks, saved and downloaded; a key captured for a reassignment while
another client has the focus; a capture that ends with a killed program;
and a setting the keyboard refuses, shown. Against the virtual keyboard of
the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import glob
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kDeviceTimeout = 5

# The key "2" is key position 44 of the virtual keyboard's key table, whose
# entries are three bytes: type, parameter 1, parameter 2.
kKeyTwoPosition = 44
kUsageTwo, kUsageX, kUsageA, kUsageB = 0x1F, 0x1B, 0x04, 0x05


def memory(emulator, name):
    return emulator.command("dump", name)["memory"]


def key_entry(memory_dump, position):
    table = bytes.fromhex(memory_dump["keyTable"])
    return tuple(table[3 * position:3 * position + 3])


def changed_keys(before, after):
    """The key positions whose entries differ, with the new entries."""
    old, new = bytes.fromhex(before["keyTable"]), bytes.fromhex(after["keyTable"])
    return {i // 3: tuple(new[i:i + 3]) for i in range(0, len(new), 3)
            if old[i:i + 3] != new[i:i + 3]}


def macro_files():
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "keyboard")
    return glob.glob(os.path.join(folder, "*.mac"))


def events_of(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)["Events"]


class KeyWatcher:
    """Another client's window that prints the key events it gets (xev)."""

    def __init__(self):
        self.out = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(
            ["xev", "-event", "keyboard", "-name", "halvorn-e2e-xev",
             "-geometry", "300x200+900+60"],
            stdout=self.out, stderr=subprocess.DEVNULL)
        self.window = wait_until(
            "the key watcher's window",
            lambda: (e2e.run("xdotool", "search", "--onlyvisible", "--name",
                             "^halvorn-e2e-xev$", check=False).stdout.split() or [None])[0], 5)

    def focus(self):
        e2e.run("xdotool", "windowactivate", "--sync", self.window, check=False)
        e2e.run("xdotool", "windowfocus", "--sync", self.window)
        time.sleep(0.3)

    def presses(self):
        """The key names of every KeyPress the window got so far."""
        self.out.flush()
        self.out.seek(0)
        lines = self.out.read().splitlines()
        names = []
        for i, line in enumerate(lines):
            if line.startswith("KeyPress event"):
                detail = " ".join(lines[i + 1:i + 4])
                start = detail.find("(keysym ")
                if start >= 0:
                    names.append(detail[start:].split(",", 1)[1].split(")", 1)[0].strip())
        return names

    def stop(self):
        self.process.terminate()
        self.process.wait(5)
        self.out.close()


def capture_key_two(program, window):
    """The key "2" gets a keyboard key: the key edit's focus starts the capture."""
    e2e.click(window, *e2e.kTabs["keys"])
    e2e.click(window, *e2e.kKeyTwo)
    e2e.pick(program, window, e2e.kKeyFunctionCombo, e2e.kKeyFunctionItems["keyboard key"])
    e2e.click(window, *e2e.kKeyEdit)
    time.sleep(0.3)


def type_kept_from(watcher, key):
    """Types a key that the capture must keep from the watcher, which has the focus."""
    e2e.run("xdotool", "key", key)
    time.sleep(0.5)
    if key in watcher.presses():
        raise Failure(f"the other client got a key during capture: {watcher.presses()}")


def type_reaching(watcher, key, when):
    """Gives the watcher the focus and types a key that must reach it."""
    watcher.focus()
    e2e.run("xdotool", "key", key)
    wait_until(f"keys at the other client {when}", lambda: key in watcher.presses(),
               kDeviceTimeout)


def macro_recorded_and_downloaded(emulator, start):
    program, window, name = e2e.keyboard_page(emulator, start)
    e2e.click(window, *e2e.kTabs["macros"])
    e2e.click(window, *e2e.kMacroNew)
    macro_list = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "keyboard",
                              "macro.config")
    wait_until("the new macro in the list", lambda: os.path.exists(macro_list), kDeviceTimeout)

    e2e.click(window, *e2e.kMacroRecord)
    time.sleep(0.5)
    e2e.run("xdotool", "key", "--delay", "0", "a")
    time.sleep(0.4)
    e2e.run("xdotool", "key", "b")
    time.sleep(0.2)
    # A click anywhere on the desktop is recorded too.
    e2e.run("xdotool", "mousemove", "1100", "900", "click", "1")
    time.sleep(0.2)
    e2e.click(window, *e2e.kMacroRecord)  # stop: saves, and is not recorded itself
    e2e.click(window, *e2e.kMacroSave)

    files = wait_until("the macro's file", macro_files, kDeviceTimeout)
    events = wait_until("the recorded actions in the macro file",
                        lambda: len(events_of(files[0])) >= 6 and events_of(files[0]),
                        kDeviceTimeout)
    steps = [(e["Type"], e["Button"], e["Action"]) for e in events]
    want = [(10, kUsageA, "down"), (10, kUsageA, "up"), (10, kUsageB, "down"),
            (10, kUsageB, "up"), (1, 1, "down"), (1, 1, "up")]
    if steps != want:
        raise Failure(f"recorded {steps}, not {want}")
    # Each delay is the pause after its action, as measured.
    pause_after_a = int(events[1]["Delay"])
    if not 300 <= pause_after_a <= 3000:
        raise Failure(f"the pause after releasing A was recorded as {pause_after_a} ms")
    if int(events[-1]["Delay"]) != 0:
        raise Failure(f"the last action has a pause of {events[-1]['Delay']} ms")

    # The macro on the key "2", then down to the keyboard.
    before = memory(emulator, name)
    e2e.click(window, *e2e.kTabs["keys"])
    e2e.click(window, *e2e.kKeyTwo)
    e2e.pick(program, window, e2e.kKeyFunctionCombo, e2e.kKeyFunctionItems["macro"])
    e2e.pick(program, window, e2e.kKeyMacroCombo, 0)
    e2e.pick(program, window, e2e.kKeyMacroPlayCombo, 0)
    e2e.click(window, *e2e.kKeyDownload)
    after = wait_until("the macro in the keyboard",
                       lambda: (lambda m: m["macroBlockValid"] and m)(memory(emulator, name)),
                       kDeviceTimeout)
    changed = changed_keys(before, after)
    if changed != {kKeyTwoPosition: (0x70, 0, 0)}:
        raise Failure(f"the key table changed at {changed}, not the key 2 to macro slot 0")
    # The macro block holds the actions: 16-bit pause, type (0x80 on a press), button.
    block = bytes.fromhex(after["macroMemory"])
    actions = [(0x8A, kUsageA), (0x0A, kUsageA), (0x8A, kUsageB), (0x0A, kUsageB),
               (0x81, 1), (0x01, 1)]
    pattern = b"".join(
        int(e["Delay"]).to_bytes(2, "little") + bytes(a) for e, a in zip(events, actions))
    if pattern not in block:
        raise Failure(f"the keyboard's macro memory lacks the recorded actions: {block.hex(' ')}")


def key_capture_keeps_keys_from_others(emulator, start):
    program, window, name = e2e.keyboard_page(emulator, start)
    watcher = KeyWatcher()
    try:
        capture_key_two(program, window)
        watcher.focus()
        # The lock keys still reach the others (proof that the watcher
        # listens); the capture sees them too, so they go first.
        e2e.run("xdotool", "key", "Caps_Lock")
        wait_until("Caps Lock at the other client", lambda: "Caps_Lock" in watcher.presses(),
                   kDeviceTimeout)
        e2e.run("xdotool", "key", "Caps_Lock")
        wait_until("Caps Lock off again",
                   lambda: watcher.presses().count("Caps_Lock") >= 2, kDeviceTimeout)
        type_kept_from(watcher, "x")

        # The captured key reaches the keyboard; the capture ends with the edit's focus.
        before = memory(emulator, name)
        e2e.click(window, *e2e.kKeyApply)
        e2e.click(window, *e2e.kKeyDownload)
        wait_until("the reassigned key in the keyboard",
                   lambda: key_entry(memory(emulator, name), kKeyTwoPosition) ==
                   (0x20, 0, kUsageX), kDeviceTimeout)
        changed = changed_keys(before, memory(emulator, name))
        if changed != {kKeyTwoPosition: (0x20, 0, kUsageX)}:
            raise Failure(f"the key table changed at {changed}, not only the key 2")

        type_reaching(watcher, "y", "once capture ended")
    finally:
        watcher.stop()


def key_capture_ends_with_a_killed_program(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    watcher = KeyWatcher()
    try:
        capture_key_two(program, window)
        watcher.focus()
        type_kept_from(watcher, "x")
        # Nothing of the capture outlives the program, however it ends.
        program.process.kill()
        program.process.wait(5)
        type_reaching(watcher, "y", "once the program was killed")
    finally:
        watcher.stop()


def profile_effect():
    """The effect (SelectItem) of the profile in use, as its file holds it."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "keyboard")
    with open(os.path.join(folder, "ProfileList.ini"), encoding="utf-8") as f:
        listing = json.load(f)
    entry = listing["profilelist"][listing["profileselect"]]
    with open(os.path.join(folder, entry["profileUUID"] + ".Json"), encoding="utf-8") as f:
        return json.load(f)["Device"][0]["LightInfo"]["SelectItem"]


def refused_setting_is_shown(emulator, start):
    program, window, name = e2e.keyboard_page(emulator, start)
    held = emulator.settings(name)
    held_effect = profile_effect()
    # The keyboard refuses the next exchange: its begin answers status 0xFF.
    emulator.command("fault", name, "reject=1")
    opening = e2e.Opening(program)
    e2e.pick(program, window, e2e.kEffectCombo, 3)
    message = opening.message(timeout=kDeviceTimeout)
    if emulator.settings(name) != held:
        raise Failure("the keyboard's settings changed although it refused them")
    if profile_effect() != held_effect:
        raise Failure(f"the profile keeps effect {profile_effect()}, not the keyboard's "
                      f"{held_effect}")

    e2e.answer_message(program, message, "alone", kDeviceTimeout)

    # The main window still answers: the key page replaces the lighting page.
    e2e.park_pointer()
    lighting = e2e.Picture(e2e.snapshot(window))
    e2e.click(window, *e2e.kTabs["keys"])
    wait_until("the key page after the message closed",
               lambda: e2e.Picture(e2e.snapshot(window)).region(*kPanelArea) !=
               lighting.region(*kPanelArea), kDeviceTimeout, interval=0.1)


# The panels' area under the picture.
kPanelArea = (21, 420, 979, 560)


e2e.main({
    "refused_setting_is_shown": refused_setting_is_shown,
    "macro_recorded_and_downloaded": macro_recorded_and_downloaded,
    "key_capture_keeps_keys_from_others": key_capture_keeps_keys_from_others,
    "key_capture_ends_with_a_killed_program": key_capture_ends_with_a_killed_program,
})
