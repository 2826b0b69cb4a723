#!/usr/bin/env python3
"""The colour window end to end: a click on the lighting page's colour
preview opens it, a preset swatch and OK give the keyboard that colour, and
the main window answers a tab click afterwards; closed from its title bar it
ends only itself. Against the virtual keyboard of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case. With HALVORN_E2E_SHOTS set to a folder,
the window's picture is kept there as colour-window.png.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kTimeout = 5
# The lighting page's colour preview, right of the swatches.
kPreview = (788, 445)
# The colour window (800 x 572 at 96 dpi): preset swatch 8 (blue), OK, and
# its title bar's close button.
kWindowHeight = 572
kBluePreset = (331, 307)
kBlue = (0x00, 0x00, 0xFF)
kOk = (719, 539)
kClose = (778, 23)


def open_colour_window(program, window):
    opening = e2e.Opening(program)
    e2e.click(window, *kPreview)
    return opening.new_window("the colour window", kTimeout, name="PalletDialog")


def click_scaled(colour_window, point):
    scale = e2e.geometry(colour_window)[3] / kWindowHeight
    e2e.click(colour_window, int(point[0] * scale), int(point[1] * scale))


def picked_colour_reaches_the_keyboard(emulator, start):
    program, window, name = e2e.keyboard_page(emulator, start)
    if tuple(emulator.settings(name)[6:9]) == kBlue:
        raise Failure("the keyboard is blue already")
    colour_window = open_colour_window(program, window)
    time.sleep(0.5)
    click_scaled(colour_window, kBluePreset)
    time.sleep(0.3)
    e2e.shot(colour_window, "colour-window.png")
    click_scaled(colour_window, kOk)
    wait_until("the colour window to go", lambda: not e2e.mapped(colour_window), kTimeout)
    wait_until(f"the keyboard in {kBlue}",
               lambda: tuple(emulator.settings(name)[6:9]) == kBlue, kTimeout)
    e2e.tabs_answer(program, window, ("keys", "lighting"), kTimeout)


def title_bar_close_ends_only_the_window(emulator, start):
    program, window, name = e2e.keyboard_page(emulator, start)
    before = bytes(emulator.settings(name))
    colour_window = open_colour_window(program, window)
    time.sleep(0.5)
    click_scaled(colour_window, kClose)
    wait_until("the colour window to go", lambda: not e2e.mapped(colour_window), kTimeout)
    time.sleep(0.5)
    if not program.running():
        raise Failure("closing the colour window ended the program")
    if bytes(emulator.settings(name)) != before:
        raise Failure("a closed colour window changed the keyboard")
    e2e.tabs_answer(program, window, ("keys", "lighting"), kTimeout)


e2e.main({
    "picked_colour_reaches_the_keyboard": picked_colour_reaches_the_keyboard,
    "title_bar_close_ends_only_the_window": title_bar_close_ends_only_the_window,
})
