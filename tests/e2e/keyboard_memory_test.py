#!/usr/bin/env python3
"""The keyboard's memory as the program meets it: an effect picked on the
lighting page stays in the keyboard, the profile file and the page across an
unplug and a replug; a factory reset of the keyboard reaches the page and the
profile file, but one made while it was unplugged does not. Against the
virtual keyboard of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import glob
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kStartTimeout = 15  # a Debug build on a loaded two-core machine
kDeviceTimeout = 5
kEffect = 1  # the effect byte of profile 0 in the settings memory
# The effect combo's face on the lighting page: it shows the effect's name.
kEffectFace = (40, 432, 216, 460)


def profile_light():
    """The light record of the keyboard's profile file on disk, or None."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "keyboard")
    files = glob.glob(os.path.join(folder, "*.Json"))
    if len(files) != 1:
        return None
    try:
        with open(files[0], encoding="utf-8") as f:
            return json.load(f)["Device"][0]["LightInfo"]
    except (OSError, ValueError, KeyError, IndexError):
        return None  # being replaced just now


def effect_face(pictures, window):
    e2e.click(window, *e2e.kTabs["lighting"])
    time.sleep(0.3)
    return pictures.take().region(*kEffectFace)


class LightingPage:
    """The program with the keyboard's lighting page shown, and what it showed
    before an effect was picked."""

    def __init__(self, emulator, start):
        self.emulator = emulator
        self.program = start()
        self.window = self.program.wait_shown(kStartTimeout)
        self.pictures = e2e.Pictures(self.program)
        self.name = emulator.plug_keyboard()
        self.pictures.wait_entry(True)
        # The page reads the keyboard once its entry shows; let it finish.
        time.sleep(1.0)
        self.factory_effect = emulator.settings(self.name)[kEffect]
        self.factory_item = wait_until("the keyboard's profile file", profile_light,
                                       kDeviceTimeout)["SelectItem"]
        self.factory_face = effect_face(self.pictures, self.window)

    def pick_effect(self, index):
        """Picks another effect; returns its code, its item and the page's face."""
        e2e.pick(self.program, self.window, e2e.kEffectCombo, index)
        code = wait_until("another effect in the keyboard",
                          lambda: (lambda e: e != self.factory_effect and e)(
                              self.emulator.settings(self.name)[kEffect]), kDeviceTimeout)
        item = wait_until("another effect in the profile file",
                          lambda: (lambda light: light and light["SelectItem"] !=
                                   self.factory_item and light)(profile_light()),
                          kDeviceTimeout)["SelectItem"]
        face = effect_face(self.pictures, self.window)
        if face == self.factory_face:
            raise Failure("the effect combo looks as before the pick")
        return code, item, face

    def agree(self, code, item, face, when):
        """The keyboard, the profile file and the page all hold the effect."""
        wait_until(f"the effect in the keyboard {when}",
                   lambda: self.emulator.settings(self.name)[kEffect] == code, kDeviceTimeout)
        wait_until(f"the effect in the profile file {when}",
                   lambda: (profile_light() or {}).get("SelectItem") == item, kDeviceTimeout)
        wait_until(f"the effect on the page {when}",
                   lambda: effect_face(self.pictures, self.window) == face, kDeviceTimeout)


def effect_kept_across_replug(emulator, start):
    page = LightingPage(emulator, start)
    code, item, face = page.pick_effect(3)

    emulator.unplug(page.name)
    page.pictures.wait_entry(False)
    plugged = emulator.command("plug", "keyboard", page.name)
    page.pictures.wait_entry(True)
    time.sleep(1.0)  # the page reads the keyboard again
    page.agree(code, item, face, "after the replug")
    if not plugged.get("remembered") or plugged["name"] != page.name:
        raise Failure(f"the keyboard did not come back as itself: {plugged}")


def factory_reset_reaches_the_page(emulator, start):
    page = LightingPage(emulator, start)
    page.pick_effect(3)

    reports = emulator.command("reset", page.name)
    if [r["data"] for r in reports] != ["03 01 04"]:
        raise Failure(f"the reset sent {reports}, not one sync request")
    page.agree(page.factory_effect, page.factory_item, page.factory_face,
               "after the reset")

    # Picked again and reset while unplugged: no request tells of that reset,
    # and the keyboard comes back without what it held; the page's effect
    # goes back into it rather than its factory one into the profile.
    code, item, face = page.pick_effect(3)
    emulator.unplug(page.name)
    page.pictures.wait_entry(False)
    emulator.command("reset", page.name)
    emulator.command("plug", "keyboard", page.name)
    page.pictures.wait_entry(True)
    time.sleep(1.0)
    page.agree(code, item, face, "after a reset while away and a replug")


e2e.main({
    "effect_kept_across_replug": effect_kept_across_replug,
    "factory_reset_reaches_the_page": factory_reset_reaches_the_page,
})
