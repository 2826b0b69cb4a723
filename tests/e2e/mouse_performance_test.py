#!/usr/bin/env python3
"""The mouse's performance and pointer tabs end to end: a DPI slider dragged
and a polling rate chosen land in the mouse's settings block, a stage colour
picked in the colour window lands there too and is still shown after the
program starts again, and the pointer tab's button runs the desktop's mouse
settings. Against the virtual mouse of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case. With HALVORN_E2E_SHOTS set to a folder,
the tab's picture is kept there as mouse_performance.png and the colour
window over it as mouse_dpi_colour.png.
"""

import json
import os
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kTimeout = 5
# The mouse page's setting tabs.
kTabs = {"lighting": (569, 160), "system": (833, 160), "pointer": (921, 160)}
# The performance tab: stage i's row is kRowStep lower than stage 0's; the
# slider's track runs from kSliderLeft to kSliderRight; the colour swatch.
kRowStep = 48
kHighestStage = 520  # the virtual mouse's
kSliderLeft, kSliderRight, kSliderY = 164, 560, 282
kSwatch = (714, 282)
kPolling = (870, 297)  # option 0; the others follow kPollingStep lower
kPollingStep = 42
kDesktopMouseButton = (854, 594)
# The colour window (800 x 572 at 96 dpi): preset swatch 8 (blue) and OK.
kWindowHeight = 572
kBluePreset = (331, 307)
kOk = (719, 539)
kStagesAt, kStageBytes = 14, 9


def settings(emulator, name="mouse"):
    """The mouse's active profile's settings block."""
    m = emulator.command("dump", name)["memory"]
    whole = bytes.fromhex(m["profiles"]) if isinstance(m["profiles"], str) else None
    active = m["activeProfile"]
    if whole is None:
        return bytes.fromhex(m["profiles"][active])
    return whole[128 * active:128 * active + 128]


def stage(emulator, i):
    at = kStagesAt + kStageBytes * i
    return settings(emulator)[at:at + kStageBytes]


def profile_stages():
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "mouse")
    for entry in sorted(os.listdir(folder)):
        if entry.endswith(".Json"):
            with open(os.path.join(folder, entry)) as f:
                doc = json.load(f)
            device = doc.get("Device", [{}])[0] if isinstance(doc.get("Device"), list) else doc
            if "DPIStages" in device:
                return device["DPIStages"]["StageDPIs"]
    raise Failure("the mouse has no profile file with DPI stages")


def performance_tab(emulator, start, extra_env=None, plug=True):
    program = start(extra_env)
    window = program.wait_shown(e2e.kStartTimeout)
    if plug:
        pictures = e2e.Pictures(program)
        emulator.command("plug", "mouse", "mouse")
        pictures.wait_entry(True)
    else:  # the mouse stayed plugged: its entry shows from the start
        wait_until("the mouse's entry", lambda: len(e2e.Picture(e2e.snapshot(window)).colours(
            *e2e.kEntryBand)) > 1, e2e.kStartTimeout)
    time.sleep(1.0)  # the page reads the mouse once its entry shows
    e2e.click(window, *kTabs["system"])
    time.sleep(0.5)
    return program, window


def stage_bytes(saved):
    """A profile stage as the settings block holds it."""
    return bytes([saved["StageActive"], saved["StageXY"], saved["StageDPIX"] & 0xFF,
                  saved["StageDPIX"] >> 8, saved["StageDPIY"] & 0xFF, saved["StageDPIY"] >> 8,
                  saved["StageColorR"], saved["StageColorG"], saved["StageColorB"]])


def dpi_slider_drag_reaches_the_mouse(emulator, start):
    program, window = performance_tab(emulator, start)
    e2e.shot(window, "mouse_performance.png")
    value = profile_stages()[2]["StageDPIX"]
    x, y = e2e.geometry(window)[:2]
    row = kSliderY + 2 * kRowStep
    # From the thumb's place to the right, held down on the way.
    start_x = kSliderLeft + (kSliderRight - kSliderLeft) * value // kHighestStage
    e2e.run("xdotool", "mousemove", str(x + start_x), str(y + row), "mousedown", "1")
    for step in range(1, 9):
        e2e.run("xdotool", "mousemove", str(x + start_x + step * 30), str(y + row))
        time.sleep(0.05)
    e2e.run("xdotool", "mouseup", "1")
    saved = wait_until("stage 2's new value in the profile",
                       lambda: (lambda s: s if s["StageDPIX"] != value else None)(
                           profile_stages()[2]), kTimeout)
    if saved["StageDPIX"] <= value:
        raise Failure(f"dragged right, stage 2 went from {value} to {saved['StageDPIX']}")
    # The whole stage as the profile holds it, its other members as they were.
    wait_until("stage 2 as the profile holds it in the mouse",
               lambda: stage(emulator, 2) == stage_bytes(saved), kTimeout)


def picked_colour_survives_a_restart(emulator, start):
    program, window = performance_tab(emulator, start)
    x, y = kSwatch
    opening = e2e.Opening(program)
    e2e.click(window, x, y + 3 * kRowStep)
    colour_window = opening.new_window("the colour window", kTimeout, name="PalletDialog")
    time.sleep(0.5)
    scale = e2e.geometry(colour_window)[3] / kWindowHeight
    e2e.click(colour_window, int(kBluePreset[0] * scale), int(kBluePreset[1] * scale))
    time.sleep(0.3)
    e2e.park_pointer()
    shots = os.environ.get("HALVORN_E2E_SHOTS")
    if shots:  # the main window's place, with the colour window over it
        os.makedirs(shots, exist_ok=True)
        left, top, width, height = e2e.geometry(window)
        e2e.run("import", "-silent", "-window", "root", "-crop",
                f"{width}x{height}+{left}+{top}", "+repage",
                os.path.join(shots, "mouse_dpi_colour.png"), check=False)
    e2e.click(colour_window, int(kOk[0] * scale), int(kOk[1] * scale))
    wait_until("the colour window to go", lambda: not e2e.mapped(colour_window), kTimeout)
    wait_until("stage 3 blue in the mouse",
               lambda: tuple(stage(emulator, 3)[6:9]) == (0, 0, 0xFF), kTimeout)

    program.stop()
    program, window = performance_tab(emulator, start, plug=False)
    picture = e2e.Picture(e2e.snapshot(window))
    colours = picture.colours(x - 4, y + 3 * kRowStep - 4, x + 4, y + 3 * kRowStep + 4)
    if colours != {bytes([0, 0, 0xFF])}:
        raise Failure(f"after the restart stage 3's swatch shows {colours}")
    if tuple(stage(emulator, 3)[6:9]) != (0, 0, 0xFF):
        raise Failure("after the restart the mouse's stage 3 is not blue")
    saved = profile_stages()[3]
    if (saved["StageColorR"], saved["StageColorG"], saved["StageColorB"]) != (0, 0, 255):
        raise Failure(f"the profile's stage 3 is {saved}")


def polling_option_writes_byte_11(emulator, start):
    program, window = performance_tab(emulator, start)
    if settings(emulator)[11] == 4:
        raise Failure("the mouse polls at option 4 already")
    e2e.click(window, kPolling[0], kPolling[1] + 4 * kPollingStep)
    wait_until("polling option 4 in byte 11", lambda: settings(emulator)[11] == 4, kTimeout)


def desktop_mouse_settings_open(emulator, start):
    """A settings tool of the desktop on PATH is run with its mouse page."""
    folder = os.path.join(os.environ["HALVORN_E2E_WORKDIR"], "desktop-bin")
    os.makedirs(folder, exist_ok=True)
    record = os.path.join(folder, "ran")
    tool = os.path.join(folder, "gnome-control-center")
    with open(tool, "w") as out:
        out.write(f"#!/bin/sh\necho \"$@\" > {record}\n")
    os.chmod(tool, os.stat(tool).st_mode | stat.S_IEXEC)
    env = {"PATH": folder + ":/usr/bin:/bin", "XDG_CURRENT_DESKTOP": "GNOME"}
    program, window = performance_tab(emulator, start, env)
    e2e.click(window, *kTabs["pointer"])
    time.sleep(0.5)
    e2e.shot(window, "mouse_pointer.png")
    e2e.click(window, *kDesktopMouseButton)
    wait_until("the desktop's settings tool to run", lambda: os.path.exists(record), kTimeout)
    with open(record) as f:
        ran = f.read().strip()
    if ran != "mouse":
        raise Failure(f"the settings tool ran with {ran!r}, not 'mouse'")


e2e.main({
    "dpi_slider_drag_reaches_the_mouse": dpi_slider_drag_reaches_the_mouse,
    "picked_colour_survives_a_restart": picked_colour_survives_a_restart,
    "polling_option_writes_byte_11": polling_option_writes_byte_11,
    "desktop_mouse_settings_open": desktop_mouse_settings_open,
})
