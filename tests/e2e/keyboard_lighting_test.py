#!/usr/bin/env python3
"""The keyboard's lighting page end to end: in the custom-colour effect (21)
a click on Fn gives it the effect's colour, also after a visit to the key
tab (where Fn cannot be assigned), and the keyboard gets Fn in its key mask.
Against the virtual keyboard of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kDeviceTimeout = 5
kCustomKeys = "effect=21"
kFnCode = (0xA0, 0x01, 0x00)
kMaskSize = 21
# The picture's top left in window coordinates: its key "2" (key_23) sits at
# 68,68-90,90 of it; Fn (key_110) at 302,164-324,186.
kPicture = (e2e.kKeyTwo[0] - 79, e2e.kKeyTwo[1] - 79)
kFnCell = (302, 164, 324, 186)
kColourTolerance = 40
# The custom-colour panel's "All off" button, beside the group combo under
# the effect combo.
kAllOff = (e2e.kEffectCombo[0] + 122, e2e.kEffectCombo[1] + 36)


def fn_cell(picture):
    left, top, right, bottom = kFnCell
    return picture.region(kPicture[0] + left, kPicture[1] + top, kPicture[0] + right,
                          kPicture[1] + bottom)


def pixels_near(data, colour):
    count = 0
    for i in range(0, len(data), 3):
        if all(abs(data[i + c] - colour[c]) <= kColourTolerance for c in range(3)):
            count += 1
    return count


def fn_in_mask(memory):
    """Whether the key mask marks the keyboard's Fn position."""
    table = bytes.fromhex(memory["keyTable"])
    positions = [q for q in range(len(table) // 3) if tuple(table[3 * q:3 * q + 3]) == kFnCode]
    if not positions:
        raise Failure("the keyboard has no Fn in its key table")
    mask = bytes.fromhex(memory["keyMask"])
    q = positions[0]
    return len(mask) == kMaskSize and bool(mask[q % kMaskSize] >> (q // kMaskSize) & 1)


def fn_colour_after_the_key_tab(emulator, start):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    name = emulator.plug_keyboard("keyboard", kCustomKeys)
    pictures.wait_entry(True)
    time.sleep(1.0)  # the page reads the keyboard once its entry shows
    settings = emulator.settings(name)
    if settings[1] != 21:
        raise Failure(f"the keyboard runs effect {settings[1]}, not 21")
    colour = tuple(settings[6:9])  # the effect's red, green, blue
    # The default groups light every key: start from none.
    e2e.click(window, *kAllOff)
    wait_until("an empty key mask",
               lambda: not any(bytes.fromhex(emulator.command("dump", name)["memory"]["keyMask"])),
               kDeviceTimeout)
    before = pixels_near(fn_cell(pictures.take()), colour)

    e2e.click(window, *e2e.kTabs["keys"])
    time.sleep(0.5)
    e2e.click(window, *e2e.kTabs["lighting"])
    time.sleep(0.5)
    left, top, right, bottom = kFnCell
    e2e.click(window, kPicture[0] + (left + right) // 2, kPicture[1] + (top + bottom) // 2)

    wait_until("Fn in the keyboard's key mask",
               lambda: fn_in_mask(emulator.command("dump", name)["memory"]), kDeviceTimeout)
    wait_until(f"Fn's dot in the colour {colour}",
               lambda: pixels_near(fn_cell(pictures.take()), colour) > before + 20,
               kDeviceTimeout, interval=0.1)


e2e.main({
    "fn_colour_after_the_key_tab": fn_colour_after_the_key_tab,
})
