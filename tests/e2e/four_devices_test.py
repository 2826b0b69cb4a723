#!/usr/bin/env python3
"""Four devices at once: a keyboard, a mouse, a mouse pad and a headset
plugged together, each with its page, and the same mode shared from the
mouse lighting the three others in the common colour until the mouse is
unplugged. Against the virtual devices of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kDeviceTimeout = 8
kStaticItem = 3    # "Static" in the effect lists of the mouse, the pad and the headset
kWaveItem = 0      # the pad's wave: a different colour on each light
kLightLimit = 247  # the highest value the headset's chip takes
kBrightness = (0, 80, 135, 195, 255)
# The same-mode button of the lighting panel, under its effect list.
kSameMode = (154, 524)
# The entry band under the title bar; its arrows page through the entries.
kEntryY = 86
kEntries = {"mouse": 143, "keyboard": 366, "headset": 589, "pad": 812}


def memory(emulator, name):
    return emulator.command("dump", name)["memory"]


def commands(emulator, name):
    out = []
    for r in emulator.command("dump", name)["requests"]:
        data = bytes.fromhex(r["data"])
        if len(data) > 3 and data[0] == 4:
            out.append(data[3])
    return out


def block(emulator, name):
    m = memory(emulator, name)
    return bytes.fromhex(m["profiles"][m["activeProfile"]])


def pad_frame(emulator):
    m = memory(emulator, "pad")
    data = bytes.fromhex(m["lightFrame"])
    return [tuple(data[3 * i:3 * i + 3]) for i in range(len(data) // 3)], m["lightFrameCount"]


def headset_frame(emulator):
    m = memory(emulator, "headset")
    lights = [tuple(bytes.fromhex(light)) for controller in m["lightFrame"]
              for light in controller]
    return lights, m["outputReportsReceived"]


def one_colour(lights):
    colours = set(lights)
    return next(iter(colours)) if len(colours) == 1 else None


def four_devices_page(emulator, start):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    for kind, name in (("keyboard", "kb"), ("mousepad", "pad"), ("headset", "headset"),
                       ("mouse", "mouse")):
        emulator.command("plug", kind, name)
    pictures.wait_entry(True)
    # Every page reads its device and streams its lights.
    for name in ("kb", "mouse", "pad"):
        wait_until(f"{name} read by its page",
                   lambda: 0x03 in commands(emulator, name)
                   and memory(emulator, name)["configDepth"] == 0, kDeviceTimeout)
    wait_until("frames at the headset", lambda: headset_frame(emulator)[1] >= 24,
               kDeviceTimeout)
    wait_until("frames at the pad", lambda: pad_frame(emulator)[1] > 2, kDeviceTimeout)
    # Four entries side by side in the band, each drawn where it stands.
    picture = pictures.take()
    for name, x in kEntries.items():
        if len(picture.colours(x - 60, kEntryY - 20, x + 60, kEntryY + 20)) < 3:
            raise Failure(f"no entry drawn for the {name} at x {x}")
    return program, window, pictures


def four_devices_share_one_effect(emulator, start):
    program, window, _ = four_devices_page(emulator, start)
    e2e.click(window, kEntries["mouse"], kEntryY)
    time.sleep(0.5)
    e2e.pick(program, window, e2e.kEffectCombo, kStaticItem)
    mouse_block = wait_until("the static effect in the mouse's block",
                             lambda: (lambda b: b if b[1] == 3 else None)(block(emulator, "mouse")),
                             kDeviceTimeout)
    colour = tuple(mouse_block[6:9])
    keyboard_before = emulator.settings("kb")[:26]
    e2e.click(window, *kSameMode)

    # The followers take the mouse's colour into their blocks...
    wait_until("the pad's block in the mouse's colour",
               lambda: tuple(block(emulator, "pad")[6:9]) == colour, kDeviceTimeout)
    wait_until("the headset's block in the mouse's colour",
               lambda: tuple(block(emulator, "headset")[6:9]) == colour, kDeviceTimeout)
    wait_until("the keyboard's block in the mouse's colour",
               lambda: tuple(emulator.settings("kb")[6:9]) == colour, kDeviceTimeout)
    shared_keyboard = emulator.settings("kb")[:26]
    if shared_keyboard[1] == keyboard_before[1]:
        raise Failure(f"the keyboard kept its effect {keyboard_before[1]} under the same mode")

    # ...and show it: every light of the pad as the mouse's, the headset's
    # at the same brightness within its chip's limit.
    def pad_as_mouse():
        pad, _ = pad_frame(emulator)
        mouse = bytes.fromhex(memory(emulator, "mouse")["lightFrame"])
        return one_colour(pad) == tuple(mouse[0:3]) and pad[0] != (0, 0, 0)
    wait_until("the pad in the mouse's colour", pad_as_mouse, kDeviceTimeout)
    scale = kBrightness[mouse_block[2]]
    want = tuple(min(value * scale >> 8, kLightLimit) for value in colour)
    wait_until(f"the headset in the common colour {want}",
               lambda: one_colour(headset_frame(emulator)[0]) == want, kDeviceTimeout,
               interval=0.1)
    time.sleep(0.5)
    e2e.park_pointer()
    e2e.shot(window, "four_devices_same_mode.png")

    # A follower picks an effect of its own, the wave on the pad: its page
    # takes it, the others still follow the mouse.
    e2e.click(window, kEntries["pad"], kEntryY)
    time.sleep(0.5)
    e2e.pick(program, window, e2e.kEffectCombo, kWaveItem)
    wait_until("the wave in the pad's block", lambda: block(emulator, "pad")[1] != 3,
               kDeviceTimeout)
    if one_colour(headset_frame(emulator)[0]) != want:
        raise Failure("the headset left the common colour when the pad picked its own effect")

    # The mouse goes: each follower runs its own effect again, its frames
    # still coming: the pad its wave, a different colour along its lights,
    # the headset its own static colour, the keyboard the effect it holds.
    emulator.unplug("mouse")
    _, pad_count = pad_frame(emulator)
    _, headset_count = headset_frame(emulator)
    wait_until("the pad's own wave",
               lambda: (lambda f: len(set(f[0])) >= 5 and f[1] > pad_count + 5)(
                   pad_frame(emulator)), kDeviceTimeout)
    wait_until("the headset's own frames",
               lambda: (lambda f: f[1] > headset_count + 24 and one_colour(f[0]) == want)(
                   headset_frame(emulator)), kDeviceTimeout)
    if emulator.settings("kb")[:26] != shared_keyboard:
        raise Failure("the keyboard's block changed when the mouse left")
    e2e.park_pointer()
    e2e.shot(window, "four_devices_after_the_mouse.png")


e2e.main({
    "four_devices_share_one_effect": four_devices_share_one_effect,
})
