#!/usr/bin/env python3
"""The settings window, the about window and the background chooser, end to
end: opened from the gear, the tray menu and the skin button, used as a user
would, closed, and the main window clicked again afterwards.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case. With HALVORN_SCREENSHOT_DIR set, the cases
leave pictures of the windows there.
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kTimeout = 5

# The main window's title bar (1000 x 640 at the normal scale).
kSkinButton = (854, 26)
kSettingsButton = (894, 26)
# The settings window (630 x 500): its close button and language list.
kSettingsClose = (608, 23)
kLanguageCombo = (347, 104)
kStartAtLogin = (246, 146)  # the tick of the start-at-login switch
# The background chooser (300 x 236): its colour page and second colour.
kColourPage = (153, 25)
kSecondColour = (74, 68)
kSecondColourRgb = bytes((0x1C, 0x26, 0x36))
# A point of the main window where only the root's background shows: the
# left margin of the device pages.
kBackgroundPoint = (8, 400)


def project_version():
    cmake = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                         "CMakeLists.txt")
    with open(cmake, encoding="utf-8") as f:
        match = re.search(r"project\([^)]*VERSION\s+([0-9.]+)", f.read())
    if not match:
        raise Failure("no project version in CMakeLists.txt")
    return match.group(1)


def keep_picture(window, name):
    folder = os.environ.get("HALVORN_SCREENSHOT_DIR")
    if not folder:
        return
    e2e.park_pointer()
    time.sleep(0.4)
    e2e.run("import", "-silent", "-window", window, os.path.join(folder, name))


def opened(program, action, what):
    """Runs action and returns the program's window it opened."""
    before = e2e.visible_windows(program.pid)
    action()
    return wait_until(what, lambda: e2e.new_windows(program.pid, before), kTimeout)[0]


def from_tray_menu(program, steps):
    """Chooses the tray menu's item steps down from the top."""
    icon = e2e.tray_icon(program.pid)
    if icon is None:
        raise Failure("no tray icon")
    menu = opened(program, lambda: e2e.click(icon, 4, 4, 3), "the tray menu")
    time.sleep(0.3)
    e2e.run("xdotool", "key", *["Down"] * steps, "Return")
    wait_until("the tray menu to close", lambda: not e2e.mapped(menu), kTimeout)


def background_at(window):
    return e2e.Picture(e2e.snapshot(window)).region(*kBackgroundPoint, kBackgroundPoint[0] + 1,
                                                     kBackgroundPoint[1] + 1)


def gear_opens_settings_and_switches_language(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    e2e.park_pointer()
    tabs_before = e2e.Picture(e2e.snapshot(window)).region(600, 145, 980, 175)
    since = time.monotonic()
    settings = opened(program, lambda: e2e.click(window, *kSettingsButton),
                      "the settings window")
    program.wait_trace(r"settings: status \d", kTimeout, since)
    keep_picture(settings, "settings_window.png")
    # A second click on the gear brings the same window forward.
    before = e2e.visible_windows(program.pid)
    e2e.click(window, *kSettingsButton)
    time.sleep(0.5)
    shown = e2e.new_windows(program.pid, before)
    if shown:
        raise Failure(f"a second settings window: {shown}")
    # The other language of the two the skin speaks.
    current = program.find_trace(r"language cn$")
    since = time.monotonic()
    e2e.pick(program, settings, kLanguageCombo, 1 if current else 0)
    program.wait_trace(r"language (cn|en)$", kTimeout, since)
    time.sleep(0.5)
    e2e.park_pointer()
    tabs_after = e2e.Picture(e2e.snapshot(window)).region(600, 145, 980, 175)
    if tabs_after == tabs_before:
        raise Failure("the main window's tab texts did not change with the language")
    keep_picture(settings, "settings_window_other_language.png")
    e2e.click(settings, *kSettingsClose)
    wait_until("the settings window to go", lambda: not e2e.mapped(settings), kTimeout)
    if not program.running():
        raise Failure("closing the settings window ended the program")
    e2e.tabs_answer(program, window, timeout=kTimeout)


def start_at_login_switch_writes_and_removes_the_entry(emulator, start):
    entry = os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart", "halvorn-device.desktop")
    program, window, _ = e2e.keyboard_page(emulator, start)
    # A program run from a build tree writes no entry by itself.
    if os.path.exists(entry):
        raise Failure(f"{entry} was written without the switch")
    settings = opened(program, lambda: e2e.click(window, *kSettingsButton),
                      "the settings window")
    time.sleep(0.3)
    e2e.click(settings, *kStartAtLogin)
    wait_until("the autostart entry", lambda: os.path.exists(entry), kTimeout)
    with open(entry, encoding="utf-8") as f:
        text = f.read()
    if "--tray" not in text or "Exec=" not in text:
        raise Failure(f"the entry does not start the program in the tray:\n{text}")
    keep_picture(settings, "settings_window_start_at_login.png")
    e2e.click(settings, *kStartAtLogin)
    wait_until("the autostart entry to go", lambda: not os.path.exists(entry), kTimeout)
    e2e.click(settings, *kSettingsClose)
    wait_until("the settings window to go", lambda: not e2e.mapped(settings), kTimeout)
    e2e.tabs_answer(program, window, timeout=kTimeout)


def about_shows_the_build_version(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    version = project_version()
    # Closed with Escape, then by the desktop (the window manager's close
    # key): each time only the about window goes.
    for close in (("Escape",), ("alt+F4",)):
        since = time.monotonic()
        before = e2e.visible_windows(program.pid)
        from_tray_menu(program, 3)
        about = wait_until("the about window", lambda: e2e.new_windows(program.pid, before),
                           kTimeout)[0]
        program.wait_trace(rf"about: shows .*V{re.escape(version)}$", kTimeout, since)
        keep_picture(about, "about_window.png")
        e2e.run("xdotool", "key", *close)
        wait_until("the about window to go", lambda: not e2e.mapped(about), kTimeout)
        time.sleep(0.3)
        if not program.running():
            raise Failure(f"closing the about window with {close[0]} ended the program")
        e2e.tabs_answer(program, window, timeout=kTimeout)


def background_colour_kept_after_restart(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    frame = opened(program, lambda: e2e.click(window, *kSkinButton), "the background chooser")
    time.sleep(0.3)
    keep_picture(frame, "skin_frame_pictures.png")
    e2e.click(frame, *kColourPage)
    time.sleep(0.3)
    keep_picture(frame, "skin_frame_colours.png")
    e2e.click(frame, *kSecondColour)
    wait_until("the picked colour on the window",
               lambda: background_at(window) == kSecondColourRgb, kTimeout, interval=0.1)
    # A click on the main window takes the focus: the chooser goes.
    e2e.tabs_answer(program, window, timeout=kTimeout)
    wait_until("the chooser to close", lambda: not e2e.mapped(frame), kTimeout)

    program.stop()
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    wait_until("the colour again after the restart",
               lambda: background_at(window) == kSecondColourRgb, kTimeout, interval=0.1)


def keyboard_row_shows_the_newer_firmware(emulator, start):
    server = e2e.UpdateServer(os.environ["HALVORN_E2E_WORKDIR"])
    try:
        program, window, _ = e2e.keyboard_page(
            emulator, lambda: start(e2e.UpdateServer.env()))
        since = time.monotonic()
        settings = opened(program, lambda: e2e.click(window, *kSettingsButton),
                          "the settings window")
        # The emulated keyboard runs 0105; the server offers 0106.
        program.wait_trace(r"settings: row KB V0105 V0106$", 3 * kTimeout, since)
        program.wait_trace(r"settings: status 1$", 3 * kTimeout, since)
        keep_picture(settings, "settings_window_updates.png")
        e2e.click(settings, *kSettingsClose)
        wait_until("the settings window to go", lambda: not e2e.mapped(settings), kTimeout)
        e2e.tabs_answer(program, window, timeout=kTimeout)
    finally:
        server.stop()


if __name__ == "__main__":
    e2e.main({
        "gear_opens_settings_and_switches_language": gear_opens_settings_and_switches_language,
        "start_at_login_switch_writes_and_removes_the_entry":
            start_at_login_switch_writes_and_removes_the_entry,
        "about_shows_the_build_version": about_shows_the_build_version,
        "background_colour_kept_after_restart": background_colour_kept_after_restart,
        "keyboard_row_shows_the_newer_firmware": keyboard_row_shows_the_newer_firmware,
    })
