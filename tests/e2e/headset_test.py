#!/usr/bin/env python3
"""The headset end to end: its page when it is plugged, an effect picked in
its lighting panel changing the output reports its lights receive, and the
same mode from the mouse lighting the headset in the common colour until the
mouse is unplugged. Against the virtual headset and mouse of the emulator
process.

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
kStaticItem = 3    # "Static" in the effect lists of the headset and the mouse
kLightLimit = 247  # the highest value the headset's chip takes
# The same-mode button of the lighting panel, under its effect list, and
# the red swatch of its colours.
kSameMode = (153, 525)
kRedSwatch = (676, 420)
# The headset page's lighting and voice tabs.
kLightingTab = (646, 160)
kVoiceTab = (733, 160)


def memory(emulator, name):
    return emulator.command("dump", name)["memory"]


def frame(emulator, name="headset"):
    """The colours the headset shows: [controller][light] -> (r, g, b)."""
    return [[tuple(bytes.fromhex(light)) for light in controller]
            for controller in memory(emulator, name)["lightFrame"]]


def received(emulator, name="headset"):
    return memory(emulator, name)["outputReportsReceived"]


def one_colour(lights):
    """The colour every light of both controllers shows, or None."""
    colours = {light for controller in lights for light in controller}
    return next(iter(colours)) if len(colours) == 1 else None


def headset_page(emulator, start):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    emulator.command("plug", "headset", "headset")
    pictures.wait_entry(True)
    return program, window


def the_headset_page_appears(emulator, start):
    program, window = headset_page(emulator, start)
    # Frames arrive once the page is connected: twelve reports each, none refused.
    wait_until("frames at the headset", lambda: received(emulator) >= 24, kDeviceTimeout)
    m = memory(emulator, "headset")
    if m["outputReportsRejected"]:
        bad = [r for r in m["outputReports"] if "problem" in r]
        raise Failure(f"the headset refused reports: {bad[:3]}")
    time.sleep(0.5)
    e2e.park_pointer()
    e2e.shot(window, "headset_page.png")
    # Its tabs answer: the voice tab's page (filled by the audio panels) and
    # back to the lighting.
    for tab, at in (("6533_voice_Op_tab", kVoiceTab), ("deng_Op_tab", kLightingTab)):
        since = time.monotonic()
        e2e.click(window, *at)
        program.wait_trace(rf"notify selectchanged {tab}$", kDeviceTimeout, since)


def an_effect_changes_the_reports(emulator, start):
    program, window = headset_page(emulator, start)
    wait_until("frames at the headset", lambda: received(emulator) >= 24, kDeviceTimeout)
    e2e.pick(program, window, e2e.kEffectCombo, kStaticItem)
    block = wait_until("the static effect in the headset's block",
                       lambda: (lambda b: b if b[1] == kStaticItem else None)(
                           bytes.fromhex(memory(emulator, "headset")["profiles"][0])),
                       kDeviceTimeout)
    # A static colour: every light the block's colour, the same in two looks.
    want = tuple(min(value * 255 >> 8, kLightLimit) for value in block[6:9])

    def steady():
        first = frame(emulator)
        time.sleep(0.2)
        return one_colour(first) == want and frame(emulator) == first
    wait_until(f"every light at {want}", steady, kDeviceTimeout, interval=0.1)


def same_mode_follows_the_mouse_until_it_goes(emulator, start):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    emulator.command("plug", "mouse", "mouse")
    pictures.wait_entry(True)
    time.sleep(1.0)  # the mouse page reads the mouse
    emulator.command("plug", "headset", "headset")
    wait_until("frames at the headset", lambda: received(emulator) >= 24, kDeviceTimeout)
    # On the mouse's page: a static colour shared with every device.
    e2e.pick(program, window, e2e.kEffectCombo, kStaticItem)
    e2e.click(window, *kRedSwatch)
    time.sleep(0.3)
    e2e.click(window, *kSameMode)
    mouse_block = wait_until(
        "the static effect in the mouse's block",
        lambda: (lambda m: (lambda b: b if b[1] == 3 else None)(
            bytes.fromhex(m["profiles"][m["activeProfile"]])))(memory(emulator, "mouse")),
        kDeviceTimeout)
    brightness = [0, 80, 135, 195, 255][mouse_block[2]]
    want = tuple(min(value * brightness >> 8, kLightLimit) for value in mouse_block[6:9])
    wait_until(f"the headset in the common colour {want}",
               lambda: one_colour(frame(emulator)) == want, kDeviceTimeout, interval=0.1)
    wait_until("the headset's block following the mouse",
               lambda: bytes.fromhex(memory(emulator, "headset")["profiles"][0])[6:9] ==
               mouse_block[6:9], kDeviceTimeout)

    # The mouse goes: the headset's own light thread drives it again. A wave
    # picked now shows at once, no longer held by the shared effect.
    emulator.unplug("mouse")
    pictures.wait_entry(True)
    time.sleep(1.0)
    e2e.park_pointer()
    e2e.shot(window, "headset-after-the-mouse.png")
    before = received(emulator)
    wait_until("frames still reaching the headset",
               lambda: received(emulator) > before + 24, kDeviceTimeout)
    e2e.pick(program, window, e2e.kEffectCombo, 0)  # wave on the headset's page
    wait_until("the headset's own wave",
               lambda: one_colour(frame(emulator)) is None, kDeviceTimeout, interval=0.1)


e2e.main({
    "the_headset_page_appears": the_headset_page_appears,
    "an_effect_changes_the_reports": an_effect_changes_the_reports,
    "same_mode_follows_the_mouse_until_it_goes": same_mode_follows_the_mouse_until_it_goes,
})
