#!/usr/bin/env python3
"""The program's stored files end to end: a profile list that cannot be read
is rebuilt from the profile files beside it, the user is told once in the
message window, and the window takes input again once the message is closed.
Against the virtual keyboard of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kStartTimeout = 15  # a Debug build on a loaded two-core machine
kDeviceTimeout = 5

kDefaultProfile = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               "DefaultData", "keyboard.Json")
# The message window (the skin's 400 x 196) and its OK button, alone and
# centred in the button bar when there is no cancel button.
# The profile combo of the keyboard page, in the main window's coordinates.
kProfileCombo = (210, 160)
# Where the tabs' panels show under the picture.
kPanelBand = (21, 420, 979, 560)


def keyboard_folder():
    return os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "keyboard")


def ended_process():
    """The id of a process that has ended."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def write_profiles(folder, names):
    """Profile files as the program writes them, one per name, in this order."""
    with open(kDefaultProfile, encoding="utf-8") as f:
        defaults = json.load(f)
    for i, name in enumerate(names):
        uuid = f"2024_05_0{i + 1}_12_00_00_000"
        profile = dict(defaults, profilename=name, profileUUID=uuid)
        with open(os.path.join(folder, uuid + ".Json"), "w", encoding="utf-8") as f:
            json.dump(profile, f, indent=3)


def panel_band(window):
    e2e.park_pointer()
    return e2e.Picture(e2e.snapshot(window)).region(*kPanelBand)


def damaged_profile_list_is_rebuilt(emulator, start):
    folder = keyboard_folder()
    os.makedirs(folder, exist_ok=True)
    names = ["Game", "Work", "Night"]
    write_profiles(folder, names)
    damaged = '{ "profilelist": [ { "profilename": "Game", '
    with open(os.path.join(folder, "ProfileList.ini"), "w", encoding="utf-8") as f:
        f.write(damaged)
    # A save killed in an earlier run, and one of a process that runs (this one).
    stale = os.path.join(folder, f"ProfileList.ini.tmp-{ended_process()}")
    live = os.path.join(folder, f"macro.config.tmp-{os.getpid()}")
    for path in (stale, live):
        with open(path, "w", encoding="utf-8") as f:
            f.write("{}")

    program = start()
    window = program.wait_shown(kStartTimeout)
    # The notice shows with the window: its trace counts from the start.
    opening = e2e.Opening(program, windows=[window], since=0.0)
    plugged = time.monotonic()
    emulator.plug_keyboard()
    message = opening.message(timeout=kStartTimeout)
    # The keyboard's page comes up and reads the keyboard; then the user answers.
    program.wait_trace(r"notify tabselect device_switch", kDeviceTimeout, since=plugged)
    time.sleep(1.0)
    copy = os.path.join(folder, "ProfileList.ini.broken")
    told = [text for _, text in program.traces() if "damaged file notice" in text]
    if len(told) != 1 or copy not in told[0]:
        raise Failure(f"the notice does not name {copy}: {told}")
    with open(copy, encoding="utf-8") as f:
        if f.read() != damaged:
            raise Failure("the damaged list was not kept as it was")

    # The list on disk holds every profile, each under its own name.
    with open(os.path.join(folder, "ProfileList.ini"), encoding="utf-8") as f:
        listed = [entry["profilename"] for entry in json.load(f)["profilelist"]]
    if listed != names:
        raise Failure(f"the rebuilt list holds {listed}, not {names}")

    if os.path.exists(stale) or not os.path.exists(live):
        raise Failure("the temporary file of the ended save stayed, or the running one went")

    e2e.answer_message(program, message, "alone", kDeviceTimeout)

    # The window takes input again: a tab switches the panel under the picture.
    before = panel_band(window)
    clicked = time.monotonic()
    e2e.click(window, *e2e.kTabs["keys"])
    try:
        program.wait_trace(r"notify \w+ key_Op_tab", kDeviceTimeout, since=clicked)
        wait_until("the key panel under the picture",
                   lambda: panel_band(window) != before, kDeviceTimeout)
    except Failure as failure:
        raise Failure(f"the tab did not switch after the message closed: {failure}")

    # Every profile in the combo.
    _, _, _, height = e2e.open_list(program, window, *kProfileCombo)
    if height // e2e.kListItemHeight != len(names):
        raise Failure(f"the profile combo lists {height // e2e.kListItemHeight} profiles, "
                      f"not {len(names)}")
    e2e.run("xdotool", "key", "Escape")
    # Told once: not again for the reads that followed.
    told = [text for _, text in program.traces() if "damaged file notice" in text]
    if len(told) != 1:
        raise Failure(f"told {len(told)} times: {told}")


e2e.main({
    "damaged_profile_list_is_rebuilt": damaged_profile_list_is_rebuilt,
})
