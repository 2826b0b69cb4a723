#!/usr/bin/env python3
"""The headset's sound settings end to end: its voice tab against a sound
server of the case's own that carries a virtual headset (a null output and a
microphone with the headset's USB identifiers). An equaliser preset and then
a band moved by hand reach the sound server as the equaliser's band gains,
are there again after a restart, the microphone switch mutes the headset's
microphone, and nothing of the program's stays loaded after it ends.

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

kAudioTimeout = 8
kVirtualHeadset = (
    ("module-null-sink", "sink_name=headset rate=48000 sink_properties='device.vendor.id=2b54 "
     "device.product.id=1d07 device.description=Headset'"),
    ("module-null-sink", "sink_name=microphone_feed rate=48000 channels=1"),
    ("module-remap-source", "source_name=headset_microphone master=microphone_feed.monitor "
     "channels=1 source_properties='device.vendor.id=2b54 device.product.id=1d07 "
     "device.description=Headset_microphone'"),
)
kOwner = "halvorn.owner=halvorn-device"
# The headset page's tabs, and on the voice tab: the preset buttons (seven in
# the first row, the rest under them), the first band's slider, the
# microphone switch.
kLightingTab = (646, 160)
kVoiceTab = (733, 160)
kMagicTab = (820, 160)
kPresetRow = (70, 237)
kPresetStep = 78
kBandSlider = (60, 336)
kBandSliderHeight = 92
kMicSwitch = (782, 240)
# Preset 3's bands from 31 Hz to 16 kHz, in dB.
kPreset = 3
kPresetBands = [10, 4, 0, -3, -4, -3, -2, -1, 0, 0]


def require_audio_library():
    """The audio library where the program looks for it first, and the
    equaliser's filter plugin."""
    folder = os.path.dirname(e2e.binary("HALVORN_DEVICE_BIN"))
    if not os.path.exists(os.path.join(folder, "SDK", "libhalvorn-audioconf.so")):
        raise e2e.Skip("the headset audio library was not built beside the program")
    if not os.path.exists("/usr/lib/ladspa/triple_para_1204.so"):
        raise e2e.Skip("the equaliser's filter plugin is not installed (swh-plugins)")


class HeadsetSound:
    """The case's sound server with the virtual headset loaded into it."""

    def __init__(self):
        self.server = e2e.SoundServer(e2e.workdir())
        for module, arguments in kVirtualHeadset:
            self.pactl("load-module", module, arguments)

    def pactl(self, *args):
        result = subprocess.run(["pactl", *args], env=dict(os.environ, **self.server.env()),
                                capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise Failure(f"pactl {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def ours(self):
        """The modules the program loaded: (name, arguments)."""
        modules = []
        for line in self.pactl("list", "modules", "short").splitlines():
            fields = line.split("\t")
            if len(fields) >= 3 and kOwner in fields[2]:
                modules.append((fields[1], fields[2]))
        return modules

    def bands(self):
        """The equaliser's ten band gains as its three filter stages carry
        them, or None while it is not loaded whole."""
        stages = {}
        for name, arguments in self.ours():
            sink = re.search(r"sink_name=\S+_(\d)\b", arguments)
            control = re.search(r"control=(\S+)", arguments)
            if name == "module-ladspa-sink" and "label=triplePara" in arguments and sink:
                stages[sink.group(1)] = [float(v) for v in control.group(1).split(",")]
        if set(stages) != {"1", "2", "3"}:
            return None
        high, middle, low = stages["1"], stages["2"], stages["3"]
        gains = [low[0], low[3], low[6], low[9], middle[3], middle[6], middle[9],
                 high[3], high[6], high[12]]
        return [int(g) for g in gains]

    def microphone_muted(self):
        return self.pactl("get-source-mute", "headset_microphone").split()[-1] == "yes"

    def stop(self):
        self.server.stop()


def open_voice_tab(program, window):
    since = time.monotonic()
    e2e.click(window, *kVoiceTab)
    program.wait_trace(r"notify selectchanged 6533_voice_Op_tab$", kAudioTimeout, since)
    time.sleep(0.3)


def headset_voice_tab(emulator, start, sound):
    program = start(sound.server.env())
    window = program.wait_shown(e2e.kStartTimeout)
    pictures = e2e.Pictures(program)
    emulator.command("plug", "headset", "headset")
    pictures.wait_entry(True)
    time.sleep(1.0)  # the page reads the headset once its entry shows
    open_voice_tab(program, window)
    return program, window


def click_preset(window, preset):
    row, column = divmod(preset - 1, 7)
    e2e.click(window, kPresetRow[0] + column * kPresetStep, kPresetRow[1] + row * 32)


def ends_clean(program, sound):
    program.stop()
    wait_until("nothing of the program's left in the sound server",
               lambda: not sound.ours(), kAudioTimeout)


def equaliser_and_microphone_reach_the_sound_server(emulator, start):
    require_audio_library()
    sound = HeadsetSound()
    try:
        program, window = headset_voice_tab(emulator, start, sound)
        e2e.park_pointer()
        e2e.shot(window, "headset_voice_tab.png")

        click_preset(window, kPreset)
        try:
            wait_until(f"preset {kPreset}'s gains in the sound server",
                       lambda: sound.bands() == kPresetBands, kAudioTimeout)
        except Failure:
            raise Failure(f"the sound server has {sound.bands()} for {kPresetBands}")

        # The lowest band pulled near its top: a custom curve.
        x, y = kBandSlider
        e2e.click(window, x, y - kBandSliderHeight // 2 + 10)
        custom = wait_until("the moved band in the sound server",
                            lambda: (lambda b: b if b and b[0] > kPresetBands[0] else None)(
                                sound.bands()), kAudioTimeout)
        if custom[1:] != kPresetBands[1:]:
            raise Failure(f"the other bands moved too: {custom} from {kPresetBands}")

        muted = sound.microphone_muted()
        e2e.click(window, *kMicSwitch)
        wait_until("the microphone switch at the headset's microphone",
                   lambda: sound.microphone_muted() != muted, kAudioTimeout)

        since = time.monotonic()
        e2e.click(window, *kMagicTab)
        program.wait_trace(r"notify selectchanged magic_Op_tab$", kAudioTimeout, since)
        time.sleep(0.3)
        e2e.park_pointer()
        e2e.shot(window, "headset_magic_tab.png")
        since = time.monotonic()
        e2e.click(window, *kLightingTab)
        program.wait_trace(r"notify selectchanged deng_Op_tab$", kAudioTimeout, since)
        ends_clean(program, sound)

        # Started again with the headset still there: the same curve.
        program = start(sound.server.env())
        window = program.wait_shown(e2e.kStartTimeout)
        wait_until("the custom curve again after a restart",
                   lambda: sound.bands() == custom, kAudioTimeout)
        open_voice_tab(program, window)
        ends_clean(program, sound)
    finally:
        sound.stop()


e2e.main({
    "equaliser_and_microphone_reach_the_sound_server":
        equaliser_and_microphone_reach_the_sound_server,
})
