#!/usr/bin/env python3
"""Devices that come back as they were: after a replug (also after a reset
while away, and the mouse moved from its cable to its receiver) and after the
computer slept, each device shows and does what it did before: the page, the
profile in use, the effect in the device, and the frames the program streams.
The computer's sleep is announced by logind's mock (python3-dbusmock) on a
bus of its own. Against the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kDeviceTimeout = 5
kLinkTimeout = 10  # the receiver's link check shows the entry
kWakeBound = 1.0   # the device has its state back by then
kHostDriven = 0xFE  # the keyboard's effect code of a streamed effect
kMusicItem = 29
kMusicFromEnd = 2  # the music effect is the last but one of the keyboard's list
kMouseStaticItem = 3
kOnDevicePick = 3  # an effect the keyboard shows itself, as the list shows it
# The profile bar's list of the device's profiles.
kProfileCombo = (210, 160)
# The effect combo's face on the lighting page: it shows the effect's name.
kEffectFace = (40, 432, 216, 460)


def current_profile(kind):
    """(uuid, light record) of the profile in use, as the files hold it; None
    while a file is being replaced."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", kind)
    try:
        with open(os.path.join(folder, "ProfileList.ini"), encoding="utf-8") as f:
            listing = json.load(f)
        uuid = listing["profilelist"][listing["profileselect"]]["profileUUID"]
        with open(os.path.join(folder, uuid + ".Json"), encoding="utf-8") as f:
            return uuid, json.load(f)["Device"][0]["LightInfo"]
    except (OSError, ValueError, KeyError, IndexError, TypeError):
        return None


def memory(emulator, name):
    return emulator.command("dump", name)["memory"]


def frames(emulator, name):
    return memory(emulator, name)["lightFrameCount"]


def keyboard_effect(emulator, name):
    return emulator.settings(name)[1]


def mouse_effect(emulator, name):
    return bytes.fromhex(memory(emulator, name)["profiles"][0])[1]


def streaming(emulator, name, what, timeout=kDeviceTimeout):
    before = frames(emulator, name)
    wait_until(f"frames streamed {what}", lambda: frames(emulator, name) > before + 2, timeout)


class Page:
    """The program with a device's page shown, on a profile of its own."""

    def __init__(self, emulator, start, kind, name, extra_env=None):
        self.emulator = emulator
        self.kind = "keyboard" if kind.startswith("keyboard") else "mouse"
        self.name = name
        self.program = start(extra_env)
        self.window = self.program.wait_shown(e2e.kStartTimeout)
        self.pictures = e2e.Pictures(self.program, timeout=kLinkTimeout)
        emulator.command("plug", kind, name)
        self.pictures.wait_entry(True)
        time.sleep(1.0)  # the page reads the device once its entry shows
        first = wait_until("the device's profile", lambda: current_profile(self.kind),
                           kDeviceTimeout)[0]
        e2e.click(self.window, *e2e.kProfileTools)
        time.sleep(0.3)
        e2e.click(self.window, *e2e.kProfileButtons["new"])
        time.sleep(0.3)
        e2e.click(self.window, *e2e.kProfileTools)  # the tools row closes
        time.sleep(0.3)
        e2e.pick(self.program, self.window, kProfileCombo, 1)
        self.uuid = wait_until("the new profile in use",
                               lambda: (lambda p: p and p[0] != first and p[0])(
                                   current_profile(self.kind)), kDeviceTimeout)

    def face(self):
        return self.pictures.take().region(*kEffectFace)

    def pick(self, item=None, from_end=None):
        if from_end is not None:
            e2e.pick_from_end(self.program, self.window, e2e.kEffectCombo, from_end)
        else:
            e2e.pick(self.program, self.window, e2e.kEffectCombo, item)
        self.item = wait_until("the effect in the profile",
                               lambda: (lambda p: p and p[0] == self.uuid and
                                        p[1]["SelectItem"])(current_profile(self.kind)),
                               kDeviceTimeout)
        time.sleep(0.5)
        self.shown = self.face()

    def unplug(self, name=None):
        self.emulator.unplug(name or self.name)
        self.pictures.wait_entry(False)

    def agree(self, effect, effect_of, when, streamed=True):
        """Page, profile in use, the device's effect and the stream are back."""
        name = self.name
        self.pictures.wait_entry(True)
        wait_until(f"the effect in the device {when}",
                   lambda: effect_of(self.emulator, name) == effect, kDeviceTimeout)
        profile = current_profile(self.kind)
        if not profile or profile[0] != self.uuid or profile[1]["SelectItem"] != self.item:
            raise Failure(f"the profile in use {when} is {profile}, not {self.uuid} with "
                          f"effect {self.item}")
        wait_until(f"the page's effect {when}", lambda: self.face() == self.shown,
                   kDeviceTimeout)
        if streamed:
            streaming(self.emulator, name, when)


def keyboard_comes_back_after_a_replug(emulator, start):
    page = Page(emulator, start, "keyboard", "keyboard")
    page.pick(from_end=kMusicFromEnd)
    if page.item != kMusicItem:
        raise Failure(f"picked effect {page.item}, not the music effect")
    page.agree(kHostDriven, keyboard_effect, "once picked")
    e2e.shot(page.window, "comeback-keyboard-before.png")

    page.unplug()
    emulator.command("plug", "keyboard", page.name)
    page.agree(kHostDriven, keyboard_effect, "after a replug")

    # Away, the keyboard loses its settings: its factory ones must not
    # reach the profile; the page's go back into it.
    page.unplug()
    emulator.command("reset", page.name)
    emulator.command("plug", "keyboard", page.name)
    page.agree(kHostDriven, keyboard_effect, "after a reset while away")
    e2e.shot(page.window, "comeback-keyboard-after.png")


def mouse_comes_back_after_a_replug_and_on_its_receiver(emulator, start):
    page = Page(emulator, start, "mouse", "mouse")
    page.pick(item=kMouseStaticItem)
    effect = wait_until("the effect in the mouse",
                        lambda: (lambda e: e != 0 and e)(mouse_effect(emulator, "mouse")),
                        kDeviceTimeout)
    page.agree(effect, mouse_effect, "once picked")

    page.unplug()
    emulator.command("reset", page.name)
    emulator.command("plug", "mouse", page.name)
    page.agree(effect, mouse_effect, "after a reset while away and a replug")

    # The cable goes, then the receiver comes: the same page and profile, the
    # effect kept in the mouse (nothing streams through a receiver).
    page.unplug()
    emulator.command("plug", "mouse-receiver", "receiver", "mouse=mouse")
    # The mouse's memory is read under its own name: the receiver reaches it.
    page.agree(effect, mouse_effect, "on the receiver", streamed=False)
    e2e.shot(page.window, "comeback-mouse-receiver.png")


class MockLogind:
    """A bus of its own standing in for the system bus, with logind's mock."""

    def __init__(self):
        python = next((p for p in ("/usr/bin/python3", sys.executable)
                       if subprocess.run([p, "-c", "import dbusmock"],
                                         capture_output=True).returncode == 0), None)
        if python is None or shutil.which("dbus-daemon") is None:
            raise e2e.Skip("python3-dbusmock or dbus-daemon is not installed")
        e2e.require_tools("gdbus")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, text=True)
        self.address = self.bus.stdout.readline().strip()
        self.mock = subprocess.Popen(
            [python, "-m", "dbusmock", "--template", "logind"],
            env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("logind's mock on its bus", self.owned, 10)

    def gdbus(self, dest, path, method, *args):
        return e2e.run("gdbus", "call", "--address", self.address, "--dest", dest,
                       "--object-path", path, "--method", method, *args).stdout

    def owned(self):
        return "true" in self.gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.login1")

    def prepare_for_sleep(self, start):
        self.gdbus("org.freedesktop.login1", "/org/freedesktop/login1",
                   "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager",
                   "PrepareForSleep", "b", "[<true>]" if start else "[<false>]")

    def stop(self):
        e2e.stop_process(self.mock)
        e2e.stop_process(self.bus)
        self.bus.stdout.close()


def sleep_and_wake_through_logind(emulator, start):
    logind = MockLogind()
    try:
        page = Page(emulator, start, "keyboard", "keyboard",
                    {"HALVORN_LOGIND_BUS": logind.address})
        for pick, loss in ((dict(from_end=kMusicFromEnd), "sleep"),
                           (dict(item=kOnDevicePick), "power-loss")):
            page.pick(**pick)
            effect = wait_until("the effect in the keyboard",
                                lambda: (lambda e: e != 0 and e)(keyboard_effect(emulator,
                                                                                 page.name)),
                                kDeviceTimeout)
            since = time.monotonic()
            logind.prepare_for_sleep(True)
            page.program.wait_trace("system going to sleep", kDeviceTimeout, since)
            emulator.command(loss, page.name)
            if loss == "power-loss" and keyboard_effect(emulator, page.name) == effect:
                raise Failure("the power loss kept the keyboard's effect")
            since = time.monotonic()
            logind.prepare_for_sleep(False)
            page.program.wait_trace("system resumed", kDeviceTimeout, since)
            wait_until(f"the keyboard's effect and lighting back after the {loss}",
                       lambda: keyboard_effect(emulator, page.name) == effect and
                       memory(emulator, page.name)["hostLightControl"], kWakeBound)
            if effect == kHostDriven:
                streaming(emulator, page.name, f"after the {loss}", kWakeBound)
            page.agree(effect, keyboard_effect, f"after the {loss}", effect == kHostDriven)
        e2e.shot(page.window, "comeback-after-wake.png")
    finally:
        logind.stop()


if __name__ == "__main__":
    e2e.main({
        "keyboard_comes_back_after_a_replug": keyboard_comes_back_after_a_replug,
        "mouse_comes_back_after_a_replug_and_on_its_receiver":
            mouse_comes_back_after_a_replug_and_on_its_receiver,
        "sleep_and_wake_through_logind": sleep_and_wake_through_logind,
    })
