#!/usr/bin/env python3
"""The mouse end to end: its page when it is plugged, an effect picked in the
lighting panel and a button reassigned in the key panel landing in the
mouse's memory, the page moving to the receiver when the cable goes, and the
entry following the mouse out of the receiver's reach and back. Against the
virtual mouse and receiver of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kDeviceTimeout = 5
# The link watch looks every 3 s; the entry follows within two looks.
kReachTimeout = 10
# The mouse page's setting tabs (it has a pointer tab beside the keyboard's four).
kTabs = {"lighting": (569, 160), "keys": (657, 160), "macros": (745, 160),
         "system": (833, 160), "pointer": (921, 160)}
# The picture of the mouse seen from above: its top left in window
# coordinates and the right button (key_1) in it.
kPicture = (61, 192)
kRightButton = (129, 45)
kStaticItem = 3            # "Static" in the effect list of the mouse
kKeyboardKeyItem = 6       # "Keyboard key" in the function list (the mouse shows all)
kMacroItemFromEnd = 3      # "Macro", before "Gun preset" and "Shortcut" at its end
kUsageB = 0x05
kRightButtonCode = (0x10, 0x02, 0x00)
kScreenshots = os.environ.get("HALVORN_E2E_SCREENSHOTS")


def memory(emulator, name):
    return emulator.command("dump", name)["memory"]


def settings(emulator, name):
    """The mouse's active profile's settings block."""
    m = memory(emulator, name)
    whole = bytes.fromhex(m["profiles"]) if isinstance(m["profiles"], str) else None
    active = m["activeProfile"]
    if whole is None:
        return bytes.fromhex(m["profiles"][active])
    return whole[128 * active:128 * active + 128]


def commands(emulator, name):
    """The command bytes of the protocol requests the device received."""
    out = []
    for r in emulator.command("dump", name)["requests"]:
        data = bytes.fromhex(r["data"])
        if len(data) > 3 and data[0] == 4:
            out.append(data[3])
    return out


def profile_light(program):
    """The light record of the mouse page's profile file."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "mouse")
    for entry in sorted(os.listdir(folder)):
        if entry.endswith(".Json"):
            with open(os.path.join(folder, entry)) as f:
                doc = json.load(f)
            device = doc.get("Device", [{}])[0] if isinstance(doc.get("Device"), list) else doc
            if "LightInfo" in device:
                return device["LightInfo"]
    raise Failure("the mouse has no profile file with a light record")


def shot(name):
    if kScreenshots:
        e2e.park_pointer()
        subprocess.run(["import", "-window", "root", os.path.join(kScreenshots, name)],
                       check=False)


def mouse_page(emulator, start, kind="mouse", name="mouse"):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    emulator.command("plug", kind, name)
    pictures.wait_entry(True)
    time.sleep(1.0)  # the page reads the mouse once its entry shows
    return program, window, pictures


def plugging_the_mouse_shows_its_page(emulator, start):
    program, window, _ = mouse_page(emulator, start)
    program.wait_trace("添加一个鼠标设备", kDeviceTimeout)
    m = wait_until("the mouse read by its page",
                   lambda: (lambda d: d if d["configDepth"] == 0 and d["info"] else None)(
                       memory(emulator, "mouse")), kDeviceTimeout)
    if not m:
        raise Failure("the mouse was never read")
    shot("mouse-page-lighting.png")


def effect_lands_in_the_settings_block(emulator, start):
    program, window, _ = mouse_page(emulator, start)
    e2e.pick(program, window, e2e.kEffectCombo, kStaticItem)
    block = wait_until("the static effect in the mouse's block",
                       lambda: (lambda b: b if b[1] == 3 else None)(settings(emulator, "mouse")),
                       kDeviceTimeout)
    active = memory(emulator, "mouse")["activeProfile"]
    if block[0] != active:
        raise Failure(f"byte 0 of the block is {block[0]}, not the active profile {active}")
    # The rest of the light record as the page's profile holds it.
    light = profile_light(program)
    want = [light["Light"], 4 - light["Speed"], light["Fx"], int(light["MultiColor"]),
            light["Red"], light["Green"], light["Blue"]]
    if list(block[2:9]) != want:
        raise Failure(f"bytes 2 to 8 are {list(block[2:9])}, not {want}")
    if block[59] != 1:
        raise Failure(f"byte 59 is {block[59]}, not 1")
    width = block[60] | block[61] << 8
    height = block[62] | block[63] << 8
    if (width, height) == (0, 0):
        raise Failure("the screen size was not written")


def button_reassigned_lands_in_the_key_table(emulator, start):
    program, window, _ = mouse_page(emulator, start)
    e2e.click(window, *kTabs["keys"])
    time.sleep(0.3)
    e2e.click(window, kPicture[0] + kRightButton[0], kPicture[1] + kRightButton[1])
    time.sleep(0.3)
    shot("mouse-page-keys.png")
    before = bytes.fromhex(memory(emulator, "mouse")["keyTable"])
    right = [q for q in range(len(before) // 3)
             if tuple(before[3 * q:3 * q + 3]) == kRightButtonCode]
    if not right:
        raise Failure("the mouse has no right button in its key table")
    e2e.pick(program, window, e2e.kKeyFunctionCombo, kKeyboardKeyItem)
    e2e.click(window, *e2e.kKeyEdit)
    time.sleep(0.3)
    e2e.run("xdotool", "key", "b")
    time.sleep(0.3)
    e2e.click(window, *e2e.kKeyApply)
    time.sleep(0.3)
    e2e.click(window, *e2e.kKeyDownload)
    q = right[0]
    wait_until("B on the right button's position",
               lambda: tuple(bytes.fromhex(memory(emulator, "mouse")["keyTable"])[3 * q:3 * q + 3])
               == (0x20, 0x00, kUsageB), kDeviceTimeout)


def macro_on_a_button_lands_in_the_macro_block(emulator, start):
    """A macro recorded on the mouse's page, put on its right button and
    downloaded: the button's entry names macro slot 0 and the mouse's macro
    block holds the recorded actions."""
    program, window, _ = mouse_page(emulator, start)
    e2e.click(window, *kTabs["macros"])
    e2e.click(window, *e2e.kMacroNew)
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "mouse")
    wait_until("the new macro in the list",
               lambda: os.path.exists(os.path.join(folder, "macro.config")), kDeviceTimeout)
    time.sleep(0.3)
    e2e.click(window, *e2e.kMacroRecord)
    time.sleep(0.5)
    e2e.run("xdotool", "key", "b")
    time.sleep(0.3)
    e2e.click(window, *e2e.kMacroRecord)
    e2e.click(window, *e2e.kMacroSave)
    wait_until("the recorded macro's file",
               lambda: [f for f in os.listdir(folder) if f.endswith(".mac")], kDeviceTimeout)

    before = bytes.fromhex(memory(emulator, "mouse")["keyTable"])
    right = [q for q in range(len(before) // 3)
             if tuple(before[3 * q:3 * q + 3]) == kRightButtonCode][0]
    e2e.click(window, *kTabs["keys"])
    time.sleep(0.3)
    e2e.click(window, kPicture[0] + kRightButton[0], kPicture[1] + kRightButton[1])
    time.sleep(0.3)
    e2e.pick_from_end(program, window, e2e.kKeyFunctionCombo, kMacroItemFromEnd)
    e2e.pick(program, window, e2e.kKeyMacroCombo, 0)
    e2e.pick(program, window, e2e.kKeyMacroPlayCombo, 0)
    e2e.click(window, *e2e.kKeyDownload)
    after = wait_until("the macro in the mouse",
                       lambda: (lambda m: m["macroBlockValid"] and m)(memory(emulator, "mouse")),
                       kDeviceTimeout)
    table = bytes.fromhex(after["keyTable"])
    if tuple(table[3 * right:3 * right + 3]) != (0x70, 0, 0):
        raise Failure(f"the right button is {table[3 * right:3 * right + 3].hex(' ')}, "
                      "not macro slot 0")
    block = bytes.fromhex(after["macroMemory"])
    if bytes([0x8A, kUsageB]) not in block or bytes([0x0A, kUsageB]) not in block:
        raise Failure(f"the mouse's macro block lacks B pressed and released: {block.hex(' ')}")


def cable_unplugged_moves_the_page_to_the_receiver(emulator, start):
    program, window, pictures = mouse_page(emulator, start)
    emulator.command("plug", "mouse-receiver", "receiver")
    time.sleep(1.0)
    emulator.unplug("mouse")
    # The entry stays and the page goes on through the receiver: its power
    # block is read there, with the wireless mark.
    if not e2e.holds_for(lambda: pictures.state() == (True, False), 2.0):
        raise Failure("the mouse's entry went away with its cable")
    wait_until("the power block read through the receiver",
               lambda: 0x1A in commands(emulator, "receiver"), kDeviceTimeout)
    shot("mouse-power-receiver.png")


def out_of_reach_hides_the_entry_and_back_shows_it(emulator, start):
    program, window, pictures = mouse_page(emulator, start, "mouse-receiver", "receiver")
    emulator.command("reach", "receiver", "out")
    wait_until("the entry hidden while the mouse is out of reach",
               lambda: pictures.state() == (False, True), kReachTimeout, interval=0.2)
    emulator.command("reach", "receiver", "in")
    wait_until("the entry back with the mouse", lambda: pictures.state() == (True, False),
               kReachTimeout, interval=0.2)


def keyboard_through_its_receiver(emulator, start):
    """The keyboard's receiver: the page shows with the battery read through
    it, and the entry follows the keyboard out of reach and back."""
    program, window, pictures = mouse_page(emulator, start, "keyboard-receiver", "kb-receiver")
    wait_until("the keyboard's power block read through its receiver",
               lambda: 0x1A in commands(emulator, "kb-receiver"), kDeviceTimeout)
    shot("keyboard-receiver-power.png")
    emulator.command("reach", "kb-receiver", "out")
    wait_until("the entry hidden while the keyboard is out of reach",
               lambda: pictures.state() == (False, True), kReachTimeout, interval=0.2)
    emulator.command("reach", "kb-receiver", "in")
    wait_until("the entry back with the keyboard", lambda: pictures.state() == (True, False),
               kReachTimeout, interval=0.2)


e2e.main({
    "keyboard_through_its_receiver": keyboard_through_its_receiver,
    "plugging_the_mouse_shows_its_page": plugging_the_mouse_shows_its_page,
    "effect_lands_in_the_settings_block": effect_lands_in_the_settings_block,
    "button_reassigned_lands_in_the_key_table": button_reassigned_lands_in_the_key_table,
    "macro_on_a_button_lands_in_the_macro_block": macro_on_a_button_lands_in_the_macro_block,
    "cable_unplugged_moves_the_page_to_the_receiver":
        cable_unplugged_moves_the_page_to_the_receiver,
    "out_of_reach_hides_the_entry_and_back_shows_it":
        out_of_reach_hides_the_entry_and_back_shows_it,
})
