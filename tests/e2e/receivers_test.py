#!/usr/bin/env python3
"""The keyboard through its 2.4 GHz receiver, as the program meets it: the
receiver's identifiers come from the user's device file, the entry shows
while the keyboard is in reach, hides while it is out of reach and shows again
when it comes back. Against the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure  # noqa: E402

kStartTimeout = 15  # a Debug build on a loaded two-core machine
# The receiver's link watch looks every 3 s; a hidden entry waits 3 s more.
kLinkTimeout = 10


def device_file():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "Halvorn Device", "devices.json")


def receiver_entry_follows_reach(emulator, start):
    program = start()
    program.wait_shown(kStartTimeout)
    pictures = e2e.Pictures(program, timeout=kLinkTimeout)
    name = emulator.command("plug", "keyboard-receiver", "kr")["name"]
    pictures.wait_entry(True)
    for reach, shown in (("out", False), ("in", True), ("out", False)):
        emulator.command("reach", name, reach)
        pictures.wait_entry(shown)
    memory = emulator.command("dump", name)["memory"]
    if memory["reach"] != "out" or memory["unreachableAnswers"] != 0:
        # Out of reach the program only asks for the link; anything else it
        # sends is answered "unreachable" and counted.
        raise Failure(f"requests beyond the link query while out of reach: {memory}")


def receiver_needs_its_identifiers(emulator, start):
    os.remove(device_file())
    program = start()
    program.wait_shown(kStartTimeout)
    pictures = e2e.Pictures(program)
    emulator.command("plug", "keyboard-receiver", "kr")
    if not e2e.holds_for(lambda: pictures.state() == (False, True), 3):
        raise Failure("a receiver without identifiers in the device file showed an entry")
    program.stop()
    emulator.unplug("kr")
    e2e.write_device_file(emulator)
    program = start()
    program.wait_shown(kStartTimeout)
    pictures = e2e.Pictures(program, timeout=kLinkTimeout)
    emulator.command("plug", "keyboard-receiver", "kr")
    pictures.wait_entry(True)


if __name__ == "__main__":
    e2e.main({
        "receiver_entry_follows_reach": receiver_entry_follows_reach,
        "receiver_needs_its_identifiers": receiver_needs_its_identifiers,
    })
