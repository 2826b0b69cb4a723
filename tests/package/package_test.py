#!/usr/bin/env python3
"""The package tier: the Debian package made from the normal build tree,
its contents, lintian, the desktop entry and metadata, the program run from
the unpacked package, and (udev_rule_check.cpp) its udev rule.

  package_test.py build | contents | lintian | desktop_metadata | runs_from_root

HALVORN_BUILD_DIR names the build tree; the package and its unpacked root go
to <build>/package/. `build` makes them; the other cases read them.
"""

import glob
import json
import os
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(source, "tests", "e2e"))
import e2e_support as e2e  # noqa: E402
from e2e_support import Failure, Skip  # noqa: E402

build = os.path.abspath(os.environ.get("HALVORN_BUILD_DIR", os.path.join(source, "build")))
out = os.path.join(build, "package")
root = os.path.join(out, "root")
data = "/usr/share/halvorn-device"


def package_file():
    found = sorted(glob.glob(os.path.join(out, "halvorn-device_*.deb")))
    if len(found) != 1:
        raise Failure(f"expected one package in {out}, found {found}")
    return found[0]


def case_build():
    e2e.require_tools("cpack", "dpkg-deb", "dpkg-shlibdeps", "fakeroot")
    for old in glob.glob(os.path.join(out, "halvorn-device_*.deb")):
        os.remove(old)
    subprocess.run([os.path.join(source, "scripts", "package")], check=True, timeout=900,
                   env=dict(os.environ, HALVORN_BUILD_DIR=build))
    shutil.rmtree(root, ignore_errors=True)
    e2e.run("dpkg-deb", "-x", package_file(), root)
    deb = package_file()
    print(f"{os.path.basename(deb)}: {os.path.getsize(deb)} bytes")


def tree(folder):
    return {os.path.relpath(os.path.join(d, f), folder)
            for d, _, files in os.walk(folder) for f in files}


def case_contents():
    listing = e2e.run("dpkg-deb", "-c", package_file()).stdout.splitlines()
    files = set()
    for line in listing:
        mode, path = line.split()[0], line.split(None, 5)[5]
        if not mode.startswith("d"):
            files.add(path.removeprefix("."))
        if mode.startswith("-") and "/bin/" not in path and "x" in mode:
            raise Failure(f"a data file is executable: {line}")
    with open(os.path.join(source, "packaging", "expected-files.txt")) as f:
        expected = {line.strip() for line in f if line.strip() and not line.startswith("#")}
    for folder in ("skin", "DefaultData"):
        expected |= {f"{data}/{folder}/{p}" for p in tree(os.path.join(source, folder))}
    missing, extra = sorted(expected - files), sorted(files - expected)
    if missing or extra:
        raise Failure(f"missing: {missing}\nnot expected: {extra}")
    control = e2e.run("dpkg-deb", "-I", package_file()).stdout
    # From the binaries (dpkg-shlibdeps), and the image plugin Qt loads by itself.
    for needed in ("Depends: ", "libqt6widgets6", "libudev1", "libjsoncpp", "libqt6svg6"):
        if needed not in control:
            raise Failure(f"the control file has no {needed!r}:\n{control}")
    # The maintainer scripts the rule needs, and no others.
    members = e2e.run("sh", "-c", f"dpkg-deb --ctrl-tarfile '{package_file()}' | tar -t").stdout
    names = sorted(m.removeprefix("./") for m in members.split() if m not in ("./",))
    if names != ["control", "md5sums", "postinst", "postrm"]:
        raise Failure(f"control members {names}, not control, md5sums, postinst, postrm")
    print(f"{len(files)} files, as expected")


def case_lintian():
    e2e.require_tools("lintian")
    result = e2e.run("lintian", "--fail-on", "error", "--info", package_file(), timeout=300,
                     check=False)
    print(result.stdout, result.stderr)
    if result.returncode != 0:
        raise Failure("lintian found errors")


def case_desktop_metadata():
    e2e.require_tools("desktop-file-validate", "appstreamcli")
    desktop = os.path.join(root, "usr/share/applications/org.halvorn.Device.desktop")
    e2e.run("desktop-file-validate", desktop)
    metainfo = os.path.join(root, "usr/share/metainfo/org.halvorn.Device.metainfo.xml")
    result = e2e.run("appstreamcli", "validate", "--no-net", "--explain", metainfo, check=False)
    print(result.stdout)
    if result.returncode != 0:
        raise Failure("appstreamcli refused the metadata")


def runs_from_root(emulator, start):
    program, window, _ = e2e.keyboard_page(emulator, start)
    shot = os.path.join(out, "installed-keyboard-page.png")
    subprocess.run(["import", "-silent", "-window", window, shot], check=True, timeout=10)
    print(f"the keyboard page: {shot}")
    prefix = os.path.join(root, "usr", "share", "halvorn-device") + os.sep
    for what in ("skin", "default data"):
        found = [text for _, text in program.traces() if text.startswith(f"{what} folder ")]
        if not found or not os.path.realpath(
                found[0].removeprefix(f"{what} folder ")).startswith(prefix):
            raise Failure(f"the {what} did not come from the package: {found}")
    # The first run of an installed program starts it at login, in the tray.
    config = os.environ.get("XDG_CONFIG_HOME", os.path.expanduser("~/.config"))
    entry_path = os.path.join(config, "autostart", "halvorn-device.desktop")
    with open(entry_path) as f:
        entry = f.read()
    if f"Exec={os.path.join(root, 'usr', 'bin', 'halvorn-device')} --tray\n" not in entry:
        raise Failure(f"the autostart entry starts something else:\n{entry}")
    # Turned off (what the switch does: entry removed, choice kept), it stays off.
    program.stop()
    os.remove(entry_path)
    settings_path = os.path.join(config, "Halvorn Device", "settings.json")
    with open(settings_path) as f:
        settings = json.load(f)
    if settings.get("START_AT_LOGIN") != 1:
        raise Failure(f"the first run recorded no choice: {settings}")
    settings["START_AT_LOGIN"] = 0
    with open(settings_path, "w") as f:
        json.dump(settings, f)
    again = start()
    again.wait_shown(e2e.kStartTimeout)
    if os.path.exists(entry_path):
        raise Failure("the entry came back after the user turned it off")


def main():
    cases = {"build": case_build, "contents": case_contents, "lintian": case_lintian,
             "desktop_metadata": case_desktop_metadata}
    if len(sys.argv) == 2 and sys.argv[1] == "runs_from_root":
        for variable in ("HALVORN_SKIN_DIR", "HALVORN_DATA_DIR"):
            os.environ.pop(variable, None)
        os.environ["HALVORN_DEVICE_BIN"] = os.path.join(root, "usr", "bin", "halvorn-device")
        e2e.main({"runs_from_root": runs_from_root})
        return
    if len(sys.argv) != 2 or sys.argv[1] not in cases:
        print(f"usage: {sys.argv[0]} {'|'.join(cases)}|runs_from_root", file=sys.stderr)
        sys.exit(2)
    try:
        cases[sys.argv[1]]()
    except Skip as skip:
        print(f"SKIP: {skip}")
        sys.exit(e2e.SKIP)
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
