#!/usr/bin/env python3
"""The recoil patterns of the mouse end to end: a bullet edited on the
mouse's recoil tab and saved lands in the mouse's shoot memory (and is still
there to save after a restart), a gun exported and imported under another
gun gives the same bytes, and a file that is no pattern is refused with a
message. Against the virtual mouse of the emulator process.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kDeviceTimeout = 5
# The mouse page's setting tabs; the recoil tab stands left of the others.
kTabs = {"recoil": (477, 160), "lighting": (569, 160), "keys": (657, 160)}
kTabNames = {"recoil": "shoot_Op_tab", "lighting": "deng_Op_tab", "keys": "key_Op_tab"}
# The recoil panel under the mouse picture, in window coordinates.
kGuns = [(94, 444 + 28 * g) for g in range(4)]
kFirstBullet = (186, 449)  # bullet 1; ten to a row
kBulletStep = (36, 32)
kXCheck = (598, 446)
kXEdit = (684, 446)
kImport = (911, 422)
kExport = (911, 454)
kSave = (911, 518)

# The shoot block: a 24-byte header with four record offsets, then per gun
# 2 bytes of event count, 2 reserved and 4 bytes per event; 6 events a bullet.
kHeader = 24
kEventsPerGun = 6 * 30
kRecord = 4 + 4 * kEventsPerGun
kLength = kHeader + 4 * kRecord


def shoot_memory(emulator, name="mouse"):
    m = emulator.command("dump", name)["memory"]
    return bytes.fromhex(m["shootMemory"]), m["shootBlockValid"]


def le16(data, at):
    return data[at] | data[at + 1] << 8


def mouse_page(emulator, start):
    program = start()
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    emulator.command("plug", "mouse", "mouse")
    pictures.wait_entry(True)
    time.sleep(1.0)  # the page reads the mouse once its entry shows
    return program, window


def show_tab(program, window, tab):
    since = time.monotonic()
    e2e.click(window, *kTabs[tab])
    program.wait_trace(rf"notify selectchanged {kTabNames[tab]}$", kDeviceTimeout, since)
    time.sleep(0.3)


def answers(program, window):
    """The main window takes clicks again: its tabs switch."""
    show_tab(program, window, "keys")
    show_tab(program, window, "recoil")


def click_named(program, window, at, name, event="click"):
    since = time.monotonic()
    e2e.click(window, *at)
    program.wait_trace(rf"notify {event} {name}$", kDeviceTimeout, since)
    time.sleep(0.2)


def bullet(number):
    """The centre of bullet option number (from 1)."""
    row, column = divmod(number - 1, 10)
    return (kFirstBullet[0] + kBulletStep[0] * column, kFirstBullet[1] + kBulletStep[1] * row)


def type_into(window, at, text):
    e2e.click(window, *at)
    time.sleep(0.2)
    e2e.run("xdotool", "key", "End")
    for _ in range(6):
        e2e.run("xdotool", "key", "BackSpace")
    e2e.run("xdotool", "type", "--delay", "20", text)
    time.sleep(0.2)


def check_block(block):
    if le16(block, 0) != 0x55AA or le16(block, 2) != kLength or le16(block, 4) != 4:
        raise Failure(f"the shoot block's header is {block[:8].hex(' ')}, not AA 55, "
                      f"{kLength} bytes, 4 patterns")
    offsets = [le16(block, 16 + 2 * g) for g in range(4)]
    want = [kHeader + g * kRecord for g in range(4)]
    if offsets != want:
        raise Failure(f"the pattern offsets are {offsets}, not {want}")
    counts = [le16(block, o) for o in offsets]
    if counts != [kEventsPerGun] * 4:
        raise Failure(f"the patterns hold {counts} events, not 180 each")


def event(block, gun, index):
    at = kHeader + gun * kRecord + 4 + 4 * index
    return block[at:at + 4]


def save_and_read(program, window, emulator, name="mouse"):
    since = time.monotonic()
    e2e.click(window, *kSave)
    program.wait_trace(r"notify click shootdate_save_btn$", kDeviceTimeout, since)
    block, _ = wait_until(
        "the shoot block in the mouse",
        lambda: (lambda m: m if m[1] and len(m[0]) >= kLength else None)(
            shoot_memory(emulator, name)), kDeviceTimeout)
    check_block(block)
    return block


def edited_bullet_lands_in_the_shoot_block(emulator, start):
    program, window = mouse_page(emulator, start)
    show_tab(program, window, "recoil")
    click_named(program, window, kGuns[1], "shoot_gun_op_1", "selectchanged")
    click_named(program, window, bullet(3), "bullet_op_2", "selectchanged")
    type_into(window, kXEdit, "42")
    # To the left: the focus leaves the edit first, which stores the move,
    # then the direction is stored.
    click_named(program, window, kXCheck, "bullet_x_check", "selectchanged")
    e2e.shot(window, "mouse_recoil.png")
    block = save_and_read(program, window, emulator)
    x = event(block, 1, 6 * 2 + 2)
    if x[3] != 42 or x[2] != 0x84:
        raise Failure(f"gun 2 bullet 3's x move is {x.hex(' ')}, not 42 to the left")
    answers(program, window)

    # After a restart, and with a new mouse of empty memory, the pattern is
    # still what gets saved.
    program.stop()
    emulator.unplug("mouse")
    program, window = mouse_page(emulator, start)
    show_tab(program, window, "recoil")
    click_named(program, window, kGuns[1], "shoot_gun_op_1", "selectchanged")
    block = save_and_read(program, window, emulator)
    if event(block, 1, 6 * 2 + 2)[3] != 42:
        raise Failure("the edited bullet did not survive the restart")
    answers(program, window)


def file_dialog(program, window, button, path):
    """Clicks an import or export button and answers its file dialog with
    path; returns when the dialog is gone."""
    opening = e2e.Opening(program)
    e2e.click(window, *button)
    dialog = opening.new_window("the file dialog")
    time.sleep(0.5)  # its name field has the focus
    e2e.run("xdotool", "type", "--delay", "20", path)
    e2e.run("xdotool", "key", "Return")
    wait_until("the file dialog to go", lambda: not e2e.mapped(dialog), kDeviceTimeout)
    return opening


def exported_gun_imported_under_another_gives_the_same_bytes(emulator, start):
    program, window = mouse_page(emulator, start)
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvorn Device", "mouse")
    show_tab(program, window, "recoil")
    click_named(program, window, bullet(1), "bullet_op_0", "selectchanged")
    type_into(window, kXEdit, "17")
    click_named(program, window, bullet(2), "bullet_op_1", "selectchanged")
    exported = os.path.join(os.environ["HALVORN_E2E_WORKDIR"], "gun1.shoot")
    file_dialog(program, window, kExport, exported)
    wait_until("the exported pattern", lambda: os.path.exists(exported), kDeviceTimeout)
    answers(program, window)

    # A file that is no pattern: refused with a message, gun 4 as it was.
    notes = os.path.join(os.environ["HALVORN_E2E_WORKDIR"], "notes.shoot")
    with open(notes, "w", encoding="utf-8") as f:
        json.dump({"Events": [{"Action": "down", "Type": 10, "Button": 4, "Delay": 30}]}, f)
    click_named(program, window, kGuns[3], "shoot_gun_op_3", "selectchanged")
    gun4 = os.path.join(folder, "ShootData_3.Shoot")
    with open(gun4, "rb") as f:
        before = f.read()
    opening = file_dialog(program, window, kImport, notes)
    message = opening.message("recoil_import_failed_text")
    e2e.answer_message(program, message, "alone")
    with open(gun4, "rb") as f:
        if f.read() != before:
            raise Failure("the refused file changed gun 4's pattern")
    answers(program, window)

    file_dialog(program, window, kImport, exported)

    def same_files():
        with open(os.path.join(folder, "ShootData_0.Shoot"), "rb") as a, open(gun4, "rb") as b:
            return a.read() == b.read()
    # The panel stores the file once the dialog has gone.
    wait_until("gun 4's file to be gun 1's exported file", same_files, kDeviceTimeout)
    answers(program, window)
    block = save_and_read(program, window, emulator)
    first = block[kHeader:kHeader + kRecord]
    fourth = block[kHeader + 3 * kRecord:kHeader + 4 * kRecord]
    if first != fourth:
        raise Failure("gun 4's record differs from gun 1's")
    if event(block, 3, 2)[3] != 17:
        raise Failure(f"gun 4's first x move is {event(block, 3, 2).hex(' ')}, not 17")


e2e.main({
    "edited_bullet_lands_in_the_shoot_block": edited_bullet_lands_in_the_shoot_block,
    "exported_gun_imported_under_another_gives_the_same_bytes":
        exported_gun_imported_under_another_gives_the_same_bytes,
})
