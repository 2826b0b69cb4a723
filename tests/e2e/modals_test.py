#!/usr/bin/env python3
"""Every modal window the program opens, end to end: once it closes, however
it was closed, the main window takes clicks again and the tray menu opens.
Against the virtual keyboard of the emulator process.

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

def main_window_answers(program, window):
    """A click on a tab switches the tab, and the tray menu opens and closes."""
    e2e.tabs_answer(program, window, timeout=kDeviceTimeout)
    icon = e2e.tray_icon(program.pid)
    if icon is None:
        raise Failure("no tray icon")
    before = e2e.visible_windows(program.pid)
    e2e.click(icon, 4, 4, 3)
    menu = wait_until("the tray menu", lambda: e2e.new_windows(program.pid, before),
                      kDeviceTimeout)[0]
    e2e.run("xdotool", "key", "Escape")
    wait_until("the tray menu to close", lambda: not e2e.mapped(menu), kDeviceTimeout)


def open_profile_tools(window):
    e2e.click(window, *e2e.kProfileTools)
    time.sleep(0.3)


def reset_answered_every_way(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    for how in ("cancel", "escape", "close", "confirm"):
        open_profile_tools(window)
        opening = e2e.Opening(program)
        e2e.click(window, *e2e.kProfileButtons["reset"])
        message = opening.message("message_text_22")
        e2e.answer_message(program, message, how)
        main_window_answers(program, window)
        open_profile_tools(window)  # closes the tools row again


def rename_refused(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    open_profile_tools(window)
    # A second profile, then the first one's name for it.
    # Two more profiles: whichever is shown, "profile2" is another's name.
    for _ in range(2):
        e2e.click(window, *e2e.kProfileButtons["new"])
        time.sleep(0.5)
    e2e.click(window, *e2e.kProfileNameEdit)
    e2e.run("xdotool", "key", "End", *["BackSpace"] * 40)
    e2e.run("xdotool", "type", "profile2")
    opening = e2e.Opening(program)
    e2e.click(window, *e2e.kProfileButtons["rename"])
    message = opening.message("message_text_5")
    e2e.answer_message(program, message, "alone")
    main_window_answers(program, window)


def macro_delete_confirmed(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    e2e.click(window, *e2e.kTabs["macros"])
    e2e.click(window, *e2e.kMacroNew)
    time.sleep(0.5)
    opening = e2e.Opening(program)
    e2e.click(window, *e2e.kMacroDelete)
    message = opening.message(r"\S+")
    e2e.answer_message(program, message, "confirm")
    main_window_answers(program, window)


def not_a_macro_file(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    bad = os.path.join(os.environ["HALVORN_E2E_WORKDIR"], "notes.mac")
    with open(bad, "w", encoding="utf-8") as f:
        f.write("this is not a macro\n")
    e2e.click(window, *e2e.kTabs["macros"])
    opening = e2e.Opening(program)
    e2e.click(window, *e2e.kMacroImport)
    dialog = opening.new_window("the file dialog")
    # The file dialog's name field has the focus.
    time.sleep(0.5)
    e2e.run("xdotool", "type", "--delay", "20", bad)
    opening = e2e.Opening(program)
    e2e.run("xdotool", "key", "Return")
    message = opening.message(r"\S+")
    e2e.answer_message(program, message, "alone")
    if e2e.mapped(dialog):
        raise Failure("the file dialog is still shown")
    main_window_answers(program, window)


def write_failure_after_unplug(emulator, start):
    program, window, name = e2e.keyboard_page(emulator, start)
    # The keyboard goes in the middle of the key table's download.
    # The key "2" becomes an "x", applied and not yet saved to the keyboard.
    e2e.click(window, *e2e.kTabs["keys"])
    e2e.click(window, *e2e.kKeyTwo)
    e2e.pick(program, window, e2e.kKeyFunctionCombo, e2e.kKeyFunctionItems["keyboard key"])
    e2e.click(window, *e2e.kKeyEdit)
    time.sleep(0.3)
    e2e.run("xdotool", "key", "x")
    time.sleep(0.3)
    e2e.click(window, *e2e.kKeyApply)
    emulator.command("fault", name, "unplugAfter=0")
    opening = e2e.Opening(program)
    e2e.click(window, *e2e.kKeyDownload)
    message = opening.message(r"message_text_(7|16)")
    e2e.answer_message(program, message, "alone")
    # The page comes back with the keyboard, and takes clicks.
    since = time.monotonic()
    emulator.plug_keyboard(name)
    program.wait_trace(r"notify tabselect device_switch", kDeviceTimeout, since)
    time.sleep(1.0)
    main_window_answers(program, window)


e2e.main({
    "reset_answered_every_way": reset_answered_every_way,
    "rename_refused": rename_refused,
    "macro_delete_confirmed": macro_delete_confirmed,
    "not_a_macro_file": not_a_macro_file,
    "write_failure_after_unplug": write_failure_after_unplug,
})
