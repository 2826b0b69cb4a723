#!/usr/bin/env python3
"""The mouse pad end to end: its page when it is plugged, an effect picked in
its lighting panel landing in its settings block and its light frames, the
phone on its charger shown as the emulator lays it, and the pad in the
synchronised lighting shared from the mouse, with its own effect back once
the mouse is gone. Against the virtual pad and mouse of the emulator process.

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
kStaticItem = 3  # "Static" in the effect lists of the pad and the mouse
kLights = 15
# The power display in the title bar, where a pad shows its phone.
kPowerArea = (560, 8, 760, 48)
# The device entries, in the band under the title bar: the first and the
# second shown.
kEntries = ((143, 86), (599, 86))
kSameMode = (154, 524)


def memory(emulator, name):
    return emulator.command("dump", name)["memory"]


def commands(emulator, name):
    out = []
    for r in emulator.command("dump", name)["requests"]:
        data = bytes.fromhex(r["data"])
        if len(data) > 3 and data[0] == 4:
            out.append(data[3])
    return out


def block(emulator, name, profile=0):
    return bytes.fromhex(memory(emulator, name)["profiles"][profile])


def frame(emulator, name):
    """The last light frame the device received: 15 (r, g, b)."""
    m = memory(emulator, name)
    data = bytes.fromhex(m["lightFrame"])
    return [tuple(data[3 * i:3 * i + 3]) for i in range(len(data) // 3)], m["lightFrameCount"]


def pad_page(emulator, start, phone="none"):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    emulator.command("plug", "mousepad", "pad", f"phone={phone_number(phone)}")
    pictures.wait_entry(True)
    program.wait_trace("添加一个鼠标垫设备", kDeviceTimeout)
    wait_until("the pad read by its page",
               lambda: 0x03 in commands(emulator, "pad")
               and memory(emulator, "pad")["configDepth"] == 0, kDeviceTimeout)
    return program, window, pictures


def phone_number(name):
    return {"none": 0, "iphone": 1, "samsung": 2, "other": 3}[name]


def plugging_the_pad_shows_its_page(emulator, start):
    program, window, _ = pad_page(emulator, start, "iphone")
    # The page streams its lights: the factory wave in colour cycle.
    wait_until("light frames from the page", lambda: frame(emulator, "pad")[1] > 2,
               kDeviceTimeout)
    lights, _ = frame(emulator, "pad")
    if len(lights) != kLights or len(set(lights)) < 5:
        raise Failure(f"the pad's frame is no wave over 15 lights: {lights}")
    time.sleep(0.5)
    e2e.shot(window, "mousepad_page.png")


def effect_lands_in_the_block_and_the_frames(emulator, start):
    program, window, _ = pad_page(emulator, start)
    e2e.pick(program, window, e2e.kEffectCombo, kStaticItem)
    got = wait_until("the static effect in the pad's block",
                     lambda: (lambda b: b if b[1] == 3 else None)(block(emulator, "pad")),
                     kDeviceTimeout)
    if got[0] != 0:
        raise Failure(f"byte 0 of profile 0's block is {got[0]}, not the active profile 0")
    colour = tuple(got[6:9])

    def steady():
        lights, _ = frame(emulator, "pad")
        return lights if len(set(lights)) == 1 and lights[0] != (0, 0, 0) else None
    lights = wait_until("one steady colour on every light", steady, kDeviceTimeout)
    # Each channel at the brightness level: never brighter than the colour.
    if any(lights[0][c] > colour[c] for c in range(3)) or (
            colour != (0, 0, 0) and lights[0] == (0, 0, 0)):
        raise Failure(f"the frame shows {lights[0]} for the colour {colour}")


def phone_shown_follows_the_emulator(emulator, start):
    program, window, pictures = pad_page(emulator, start, "none")

    def power_picture():
        return pictures.take().region(*kPowerArea)

    wait_until("the power block read", lambda: 0x1A in commands(emulator, "pad"),
               kDeviceTimeout)
    time.sleep(0.5)
    seen = {"none": power_picture()}
    for phone in ("iphone", "samsung", "other"):
        emulator.command("phone", "pad", phone)
        # The page reads the pad's power block every five seconds.
        seen[phone] = wait_until(f"the {phone} shown",
                                 lambda: (lambda p: p if p not in seen.values() else None)(
                                     power_picture()), 8, interval=0.25)
        e2e.shot(window, f"mousepad_phone_{phone}.png")
    emulator.command("phone", "pad", "none")
    wait_until("no phone shown again", lambda: power_picture() == seen["none"], 8,
               interval=0.25)


def same_mode_from_the_mouse_lights_the_pad(emulator, start):
    program, window, pictures = pad_page(emulator, start)
    emulator.command("plug", "mouse", "mouse")
    wait_until("the mouse read by its page",
               lambda: 0x03 in commands(emulator, "mouse"), kDeviceTimeout)
    time.sleep(1.0)
    e2e.click(window, *kEntries[0])  # the mouse's entry
    time.sleep(0.5)
    e2e.pick(program, window, e2e.kEffectCombo, kStaticItem)
    wait_until("the static effect in the mouse's block",
               lambda: block(emulator, "mouse")[1] == 3, kDeviceTimeout)
    mouse_colour = tuple(block(emulator, "mouse")[6:9])
    e2e.click(window, *kSameMode)
    wait_until("the pad set to the same mode",
               lambda: block(emulator, "pad")[1] == 3
               and tuple(block(emulator, "pad")[6:9]) == mouse_colour, kDeviceTimeout)

    def common():
        pad, _ = frame(emulator, "pad")
        mouse, _ = frame(emulator, "mouse")
        return pad if len(set(pad)) == 1 and pad[0] == mouse[0] and pad[0] != (0, 0, 0) else None
    shared = wait_until("the pad in the mouse's colour", common, kDeviceTimeout)
    e2e.shot(window, "mousepad_same_mode.png")

    # The mouse goes: the pad runs its own effect again, frames still coming.
    emulator.unplug("mouse")
    _, count = frame(emulator, "pad")
    wait_until("the pad's own frames after the mouse left",
               lambda: frame(emulator, "pad")[1] > count + 5, kDeviceTimeout)
    own, _ = frame(emulator, "pad")
    if len(set(own)) != 1 or own[0] != shared[0]:
        raise Failure(f"the pad's own static effect shows {own}, not {shared[0]}")


e2e.main({
    "plugging_the_pad_shows_its_page": plugging_the_pad_shows_its_page,
    "effect_lands_in_the_block_and_the_frames": effect_lands_in_the_block_and_the_frames,
    "phone_shown_follows_the_emulator": phone_shown_follows_the_emulator,
    "same_mode_from_the_mouse_lights_the_pad": same_mode_from_the_mouse_lights_the_pad,
})
