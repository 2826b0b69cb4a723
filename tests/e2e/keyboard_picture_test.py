#!/usr/bin/env python3
"""The keyboard page's picture end to end: a keyboard of each key layout
(US, ISO, JIS) shows its own picture, and a key given another function shows
that function on its cap at once, and its own legend again after Default.
Against the virtual keyboard of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case. With HALVORN_E2E_SHOTS set to a folder,
the pictures the case looks at are written there as PNG files.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kDeviceTimeout = 5
# A static effect, so that pictures of the same state are the same.
kStatic = "effect=5"

# The picture in window coordinates (its key "2" is e2e.kKeyTwo), and cells
# of it in picture coordinates: the key beside left Shift on ISO, the key
# left of Enter on ISO and JIS, and the key "2" itself.
kPicture = (e2e.kKeyTwo[0] - 79, e2e.kKeyTwo[1] - 79)
kPictureSize = (580, 202)
kIsoKeyCell = (50, 140, 72, 162)
kHashCell = (326, 116, 348, 138)
kKeyTwoCell = (68, 68, 90, 90)
# The key panel's Default button, under Apply and Cancel.
kKeyDefault = (e2e.kKeyApply[0], e2e.kKeyApply[1] + 64)


def cell(picture, rect):
    """The pixels of a cell of the keyboard picture."""
    left, top, right, bottom = rect
    return picture.region(kPicture[0] + left, kPicture[1] + top,
                          kPicture[0] + right, kPicture[1] + bottom)


def whole(picture):
    return cell(picture, (0, 0) + kPictureSize)


def accent_pixels(picture, rect):
    """Pixels of the accent blue (legends and markers of reassigned keys)."""
    data = cell(picture, rect)
    count = 0
    for i in range(0, len(data), 3):
        r, g, b = data[i], data[i + 1], data[i + 2]
        if b > 170 and b - r > 90 and 100 < g < 200:
            count += 1
    return count


def picture_shows_the_keyboards_layout(emulator, start):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    seen = {}
    for layout in ("us", "iso", "jis"):
        name = emulator.plug_keyboard(layout, f"layout={layout}", kStatic)
        pictures.wait_entry(True)
        time.sleep(1.0)  # the page reads the keyboard once its entry shows
        e2e.park_pointer()
        seen[layout] = pictures.take()
        e2e.shot(window, f"picture_{layout}.png")
        emulator.unplug(name)
        pictures.wait_entry(False)
    # ISO has a key beside left Shift, which the US and JIS Shift covers;
    # ISO and JIS have the key left of Enter, where the US Enter is.
    if cell(seen["us"], kIsoKeyCell) == cell(seen["iso"], kIsoKeyCell):
        raise Failure("the ISO picture shows no key beside left Shift")
    if cell(seen["jis"], kIsoKeyCell) != cell(seen["us"], kIsoKeyCell):
        raise Failure("the JIS picture differs from the US one beside left Shift")
    if cell(seen["us"], kHashCell) == cell(seen["iso"], kHashCell):
        raise Failure("the ISO picture shows no key left of Enter")
    if whole(seen["iso"]) == whole(seen["jis"]):
        raise Failure("the JIS picture is the ISO picture")


def key_cap_shows_its_function(emulator, start):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    emulator.plug_keyboard("keyboard", kStatic)
    pictures.wait_entry(True)
    time.sleep(1.0)  # the page reads the keyboard once its entry shows
    e2e.click(window, *e2e.kTabs["keys"])
    e2e.click(window, *e2e.kKeyTwo)
    time.sleep(0.3)
    before = pictures.take()
    # The middle of the cap: the legend, without the outline of the key
    # being edited, the marker dot and the light's rim and bar.
    middle = (kKeyTwoCell[0] + 4, kKeyTwoCell[1] + 9, kKeyTwoCell[2] - 4, kKeyTwoCell[3] - 7)
    if accent_pixels(before, middle):
        raise Failure("the key 2 shows an accent legend before it was changed")

    e2e.pick(program, window, e2e.kKeyFunctionCombo, e2e.kKeyFunctionItems["keyboard key"])
    e2e.click(window, *e2e.kKeyEdit)
    time.sleep(0.3)
    e2e.run("xdotool", "key", "b")
    time.sleep(0.3)
    e2e.click(window, *e2e.kKeyApply)
    wait_until("the new function on the key 2",
               lambda: accent_pixels(pictures.take(), middle) > 0, kDeviceTimeout)
    e2e.shot(window, "key_cap_applied.png")

    e2e.click(window, *kKeyDefault)
    wait_until("the key 2's own legend again",
               lambda: accent_pixels(pictures.take(), middle) == 0, kDeviceTimeout)
    e2e.shot(window, "key_cap_default.png")


e2e.main({
    "picture_shows_the_keyboards_layout": picture_shows_the_keyboards_layout,
    "key_cap_shows_its_function": key_cap_shows_its_function,
})
