#!/usr/bin/env python3
"""Music lighting end to end: a music effect picked on the keyboard's page
starts the audio companion, the keyboard's streamed light frames follow a
tone played into the case's own sound server, and another effect ends the
companion. With HALVORN_E2E_PICTURES set to a folder, the case also leaves
pictures there of the moving level bars and of the styles window.

Run inside scripts/e2e-session with HALVORN_DEVICE_BIN and HALVORN_VDEV_BIN
set; the argument names the case.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, wait_until  # noqa: E402

kDeviceTimeout = 5
# The effect list scrolled to its end shows nine items, the music effects
# second and third; "Spectrum" fourth.
kMusicRow = 1
kSpectrumRow = 3
# The music group under the effect combo: the level bars, then the styles
# button at its right end.
kStylesButton = (e2e.kEffectCombo[0] + 88, e2e.kEffectCombo[1] + 72)
kStylesClose = (347, 20)


def pick_scrolled(program, window, row):
    """Picks the row-th item of the effect list scrolled to its end."""
    x, y, width, _ = e2e.open_list(program, window, *e2e.kEffectCombo)
    e2e.run("xdotool", "mousemove", str(x + width // 3), str(y + 100))
    for _ in range(30):
        e2e.run("xdotool", "click", "5")
    time.sleep(0.2)
    e2e.run("xdotool", "mousemove", str(x + width // 3),
            str(y + e2e.kListItemHeight * row + e2e.kListItemHeight // 2), "click", "1")
    time.sleep(0.3)


def companion_pid(program, since):
    t = program.wait_trace(r"audio companion started, pid \d+", kDeviceTimeout, since)
    for when, text in program.traces(t):
        found = re.search(r"audio companion started, pid (\d+)", text)
        if found:
            return int(found.group(1))
    raise Failure("no companion pid in the traces")


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split()[2] != "Z"
    except FileNotFoundError:
        return False


def light_frame(emulator, name):
    return emulator.command("dump", name)["memory"]["lightFrame"]


def save_picture(window, name):
    folder = os.environ.get("HALVORN_E2E_PICTURES")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-silent", "-window", window, os.path.join(folder, name)],
                       check=False, timeout=10)


def require_companion():
    """The companion where the program looks for it: beside it, or in the
    build tree's tools/."""
    program = e2e.binary("HALVORN_DEVICE_BIN")
    folder = os.path.dirname(os.path.abspath(program))
    for path in (os.path.join(folder, "halvorn-audio-record"),
                 os.path.join(os.path.dirname(folder), "tools", "halvorn-audio-record")):
        if os.access(path, os.X_OK):
            return
    raise e2e.Skip("halvorn-audio-record was not built (libpulse-dev, libfftw3-dev)")


def music_effect_runs_the_companion(emulator, start):
    require_companion()
    sound = e2e.SoundServer(e2e.workdir())
    try:
        program = start(sound.env())
        window = program.wait_shown(e2e.kStartTimeout)
        pictures = e2e.Pictures(program)
        name = emulator.plug_keyboard()
        pictures.wait_entry(True)
        time.sleep(1.0)  # the page reads the keyboard once its entry shows

        since = time.monotonic()
        pick_scrolled(program, window, kMusicRow)
        pid = companion_pid(program, since)
        if not alive(pid):
            raise Failure(f"the companion (pid {pid}) is not running")

        # Bass that swells and fades four times a second.
        player = sound.play(6, "sine", "90", "tremolo", "4", "100")
        frames = set()

        def follows():
            frames.add(light_frame(emulator, name))
            return len(frames) >= 6

        wait_until("the keyboard's light frames to follow the tone", follows, 5, interval=0.1)
        e2e.park_pointer()
        save_picture(window, "music_bars.png")
        time.sleep(0.37)  # half a swell of the tone later, give or take a picture
        save_picture(window, "music_bars_later.png")

        if os.environ.get("HALVORN_E2E_PICTURES"):
            before = e2e.visible_windows(program.pid)
            e2e.click(window, *kStylesButton)
            styles = wait_until("the styles window",
                                lambda: e2e.new_windows(program.pid, before), 5)[0]
            time.sleep(0.5)
            save_picture(styles, "music_styles.png")
            e2e.click(styles, *kStylesClose)
            wait_until("the styles window to close",
                       lambda: not e2e.new_windows(program.pid, before), 5)
        player.wait(10)

        since = time.monotonic()
        pick_scrolled(program, window, kSpectrumRow)
        wait_until("the companion to end", lambda: not alive(pid), kDeviceTimeout)
    finally:
        sound.stop()


def keyboard_arriving_in_music_runs_the_companion(emulator, start):
    """A keyboard that already shows the music effect (its own settings, taken
    on arrival) gets the companion without a click; unplugged, it ends."""
    require_companion()
    sound = e2e.SoundServer(e2e.workdir())
    try:
        program = start(sound.env())
        program.wait_shown(e2e.kStartTimeout)
        pictures = e2e.Pictures(program)
        since = time.monotonic()
        name = emulator.plug_keyboard("keyboard", "effect=29")
        pictures.wait_entry(True)
        pid = companion_pid(program, since)
        emulator.unplug(name)
        pictures.wait_entry(False)
        wait_until("the companion to end", lambda: not alive(pid), kDeviceTimeout)
    finally:
        sound.stop()


e2e.main({
    "music_effect_runs_the_companion": music_effect_runs_the_companion,
    "keyboard_arriving_in_music_runs_the_companion":
        keyboard_arriving_in_music_runs_the_companion,
})
